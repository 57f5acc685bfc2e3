#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class DelayRelay;

// A PostgreSQL server across a network of the benchmark's own, as a computer in the next room would be:
// a network namespace holding one end of a veth pair (private addresses, nothing routed anywhere else), a
// throwaway cluster started inside it listening on that end's address only, and netem on both ends to delay
// every packet. The benchmark connects across from its own side.
//
// A kernel without netem (a virtual machine's trimmed one) gets the delay from a relay in the benchmark
// instead: it takes the connections on the loopback address and passes what each side sends to the other
// across the link, each piece held back by the delay; delayMethod() says which it is.
//
// Needs root (namespaces, tc) and the iproute2 and postgresql packages; without them unavailable() says why
// and nothing is made. Everything made is undone by the destructor, and by a watcher process when the
// benchmark dies without running it (a crash, an abort, a kill).
class BenchNetwork {
public:
    // delayMs: the delay added on each end, so a round trip takes twice that.
    explicit BenchNetwork(double delayMs = 1.0);
    ~BenchNetwork();
    BenchNetwork(const BenchNetwork &) = delete;
    BenchNetwork &operator=(const BenchNetwork &) = delete;

    // Why the network or its server cannot be had; empty when both are up.
    QString unavailable() const { return m_error; }
    // The benchmark database on the server, reached across the link.
    QString url() const;
    // The delay added on each end from now on; 0 takes the delay away (the link is then as fast as loopback).
    bool setDelay(double delayMs);
    double delay() const { return m_delay; }
    // How the delay is made: "netem" or "relay".
    QString delayMethod() const;
    // Empties the benchmark database: every table of the program and the citext extension go.
    bool resetDatabase();

private:
    QString m_error;
    QString m_namespace;
    QString m_hostLink;   // the end on the benchmark's side
    QString m_serverLink; // the end inside the namespace
    QString m_hostAddress;
    QString m_serverAddress;
    QString m_bin;        // the server's programs
    QTemporaryDir m_dir;
    double m_delay = 0;
    bool m_namespaceMade = false;
    bool m_serverRunning = false;
    std::unique_ptr<DelayRelay> m_relay;

    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    bool inNamespace(const QStringList &command, QString *output = nullptr) const;
    bool asPostgres(const QStringList &command, bool inside) const;
    bool makeNetwork();
    bool startServer();
    void watchForAbort();
    void tearDown();
};
