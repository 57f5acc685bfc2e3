#pragma once

#include "data/kind.h"

#include <QList>
#include <QString>
#include <optional>

// What is left of each purchase of fertilizer or pesticide: the quantity bought less the quantities of the
// fertilizing or spraying records that copied the purchase's ID, summed by the database.
//
// Applications whose purchase no longer exists (deleted, or modified, which gives it a new ID) are shown
// as their own purchase, from the copy of it they carry.
namespace Stock {

struct Purchase {
    QString id;
    QString name;
    QString category; // the fertilizer or pesticide kind
    QString date;     // purchase date, yyyy-MM-dd
    QString unit;     // 公斤 for fertilizers, the pesticide's own unit
    double bought = 0;
    double applied = 0;
    double price = 0; // per unit
    bool orphan = false;

    double remaining() const { return bought - applied; }
    // The value of what is left; nothing is left of an over-applied purchase.
    double value() const { return remaining() > 0 ? remaining() * price : 0.0; }
    // Whether anything is left (or, over-applied, something is wrong): used up purchases are not.
    bool hasRemainder() const;
};

// What the window needs before its rows: there may be a hundred thousand purchases, read a page at a time
// as the grid shows them. onlyLeft: without the used-up purchases.
struct Summary {
    int purchaseCount = 0;  // those shown
    double value = 0;       // of what is left of every purchase
    QList<Purchase> orphans; // the orphaned applications by name (those shown)
};

// Nothing when a statement failed (the gateway has reported it).
std::optional<Summary> loadSummary(Kind material, bool onlyLeft);
// count purchases of a material kind (Kind::FL or Kind::NY) from the first-th on, by purchase date and name.
std::optional<QList<Purchase>> loadPurchases(Kind material, bool onlyLeft, int first, int count);

// The unit the forms show for a fertilizer quantity.
inline const QString FertilizerUnit = QStringLiteral("公斤");

} // namespace Stock
