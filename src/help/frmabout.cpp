#include "help/frmabout.h"

#include "help/registry.h"
#include "shell/logo.h"
#include "shell/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const QString frmAbout::SysInfoUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

namespace {
const QColor DarkBlue(0x00, 0x00, 0x80);

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void colour(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

QFrame *rule(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

QString frmAbout::versionText()
{
    return QStringLiteral("%1.%2.%3").arg(ZEMVAR_VERSION_MAJOR).arg(ZEMVAR_VERSION_MINOR).arg(ZEMVAR_VERSION_PATCH);
}

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About..."));

    auto *series = label(this, "lblSeries", QStringLiteral("岚杉软件园系列软件"));
    auto *title = label(this, "lblTitle", QStringLiteral("岚杉果园管理软件"));
    auto *edition = label(this, "lblEdition", QStringLiteral("（单机版）"));
    auto *version = label(this, "lblVersion", QStringLiteral("版    本: ") + versionText());
    auto *developer = label(this, "lblDeveloper", QStringLiteral("开发单位: 岚杉软件园 果树软件开发组"));
    auto *warningTitle = label(this, "lblWarningTitle", QStringLiteral("警告"));
    auto *disclaimer = label(this, "lblDisclaimer",
                             QStringLiteral("本软件受著作权法和国际条约保护。未经岚杉软件园书面许可，任何单位和"
                                            "个人不得复制、传播、出售或出租本软件的全部或部分；违者将依法承担"
                                            "民事责任，情节严重的，将被追究刑事责任。"));
    for (QLabel *l : {series, title, edition})
        colour(l, DarkBlue);
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);
    QFont heading = warningTitle->font();
    heading.setPointSize(12);
    warningTitle->setFont(heading);
    disclaimer->setWordWrap(true);
    for (QLabel *l : {version, developer, disclaimer})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *cmdOK = new QPushButton(QStringLiteral("确定 (&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdSysInfo = new QPushButton(QStringLiteral("系统信息 (&S)"), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setAutoDefault(false);
    // Esc rejects the dialog: cmdOK is the cancel button as well.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(series);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(title, 0, Qt::AlignBottom);
    titleRow->addWidget(edition, 0, Qt::AlignBottom);
    titleRow->addStretch();
    right->addLayout(titleRow);
    right->addSpacing(6);
    right->addWidget(version);
    right->addWidget(developer);
    right->addSpacing(10);
    right->addWidget(warningTitle);
    right->addWidget(disclaimer);
    right->addStretch();
    // Two rules close the text off above the buttons.
    right->addWidget(rule(this, "Line1"));
    right->addSpacing(2);
    right->addWidget(rule(this, "Line2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    right->addLayout(buttons);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(16);
    layout->addWidget(buildPanel());
    auto *rightMargin = new QVBoxLayout;
    rightMargin->setContentsMargins(0, 14, 0, 12);
    rightMargin->addLayout(right);
    layout->addLayout(rightMargin, 1);

    disclaimer->setMinimumWidth(360);
    setFixedSize(sizeHint().expandedTo(QSize(560, 330)));
}

QWidget *frmAbout::buildPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("picPanel"));
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    QLinearGradient fill(0, 0, 0, 1);
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, QColor(0x2e, 0x6b, 0x30));
    fill.setColorAt(1, QColor(0x12, 0x3d, 0x16));
    p.setBrush(QPalette::Window, fill);
    p.setColor(QPalette::WindowText, QColor(0xf1, 0xf8, 0xe9));
    panel->setPalette(p);
    panel->setFixedWidth(150);

    auto *logo = label(panel, "picIcon", {});
    logo->setPixmap(QPixmap::fromImage(Logo::image(96)));
    logo->setAlignment(Qt::AlignCenter);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 24, 8, 18);
    column->addWidget(logo);
    column->addSpacing(16);
    const char *names[] = {"lblCredit1", "lblCredit2", "lblCredit3"};
    const QString credits[] = {QStringLiteral("岚杉软件园 出品"), QStringLiteral("山东 · 烟台"), QStringLiteral("二〇二六年")};
    for (int i = 0; i < 3; ++i) {
        auto *credit = label(panel, names[i], credits[i]);
        credit->setAlignment(Qt::AlignCenter);
        column->addWidget(credit);
    }
    column->addStretch();
    return panel;
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the main window.
    if (QWidget *owner = parentWidget()) {
        const QRect frame = frameGeometry();
        move(owner->window()->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

void frmAbout::StartSysInfo()
{
    using namespace Registry;
    std::unique_ptr<Registry::Registry> machine;
    Registry::Registry *registry = m_registry;
    if (!registry) {
        machine = systemRegistry();
        registry = machine.get();
    }

    QString SysInfoPath;
    bool found = GetKeyValue(*registry, HKEY_LOCAL_MACHINE, SystemInformationKey, SystemInformationValue,
                             SysInfoPath);
    if (!found && GetKeyValue(*registry, HKEY_LOCAL_MACHINE, SharedToolsLocationKey, SharedToolsLocationValue,
                              SysInfoPath)) {
        const QString program = QDir(SysInfoPath).filePath(QStringLiteral("MSINFO32.EXE"));
        found = QFileInfo(program).isFile();
        SysInfoPath = program;
    }
    if (found && Ui::services().startProgram(SysInfoPath).isEmpty())
        return;
    Ui::message(this, SysInfoUnavailable, Ui::Icon::None, QMessageBox::Ok);
}
