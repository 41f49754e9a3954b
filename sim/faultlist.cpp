#include "faultlist.h"

#include <QtCore/QStringList>

bool parseFaultList(const QString &text, FaultRates *rates, QString *error)
{
    FaultRates result = *rates;
    const struct { const char *name; double FaultRates::*field; } kinds[] = {
        {"drop", &FaultRates::drop},         {"corrupt", &FaultRates::corrupt},
        {"truncate", &FaultRates::truncate}, {"append", &FaultRates::append},
        {"delay", &FaultRates::delay},       {"reject-attach", &FaultRates::rejectAttach},
        {"echo", &FaultRates::echo},
    };
    // A bare rate applies to every kind.
    bool isNumber = false;
    const double all = text.trimmed().toDouble(&isNumber);
    if (isNumber) {
        if (!(all >= 0 && all <= 1)) {
            *error = QStringLiteral("fault rate '%1' must be a number from 0 to 1").arg(text.trimmed());
            return false;
        }
        for (const auto &kind : kinds)
            result.*(kind.field) = all;
        *rates = result;
        return true;
    }
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.isEmpty()) {
        *error = QStringLiteral("empty fault list");
        return false;
    }
    for (const QString &item : items) {
        const int equals = item.indexOf(QLatin1Char('='));
        const QString name = item.left(equals).trimmed().toLower();
        double FaultRates::*field = nullptr;
        for (const auto &kind : kinds)
            if (name == QLatin1String(kind.name))
                field = kind.field;
        if (!field) {
            *error = QStringLiteral("unknown fault '%1' (drop, corrupt, truncate, append, delay, reject-attach, echo)")
                         .arg(item.left(equals).trimmed());
            return false;
        }
        if (equals < 0) {
            *error = QStringLiteral("fault '%1' needs a rate, e.g. %1=0.1").arg(name);
            return false;
        }
        bool ok = false;
        const double rate = item.mid(equals + 1).trimmed().toDouble(&ok);
        if (!ok || !(rate >= 0 && rate <= 1)) {
            *error = QStringLiteral("fault rate '%1' for %2 must be a number from 0 to 1")
                         .arg(item.mid(equals + 1).trimmed(), name);
            return false;
        }
        result.*field = rate;
    }
    *rates = result;
    return true;
}
