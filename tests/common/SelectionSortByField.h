#pragma once

#include "orm/DataCore.h"

#include <QString>
#include <QVector>

#include <algorithm>

// The by-field order built the slow, obvious way: pick the first "default"
// key, else the smallest key below "zzzzz" (ties keep list order), else the
// first item left; repeat; reverse for descending. Tests and the benchmark
// compare DataCore::sortByField against it.
inline void selectionSortByField(QVector<DataCore*>& items, const QString& name, bool ascending)
{
    const int count = items.size();
    QVector<QString> keys;
    keys.reserve(count);
    for (const DataCore* item : qAsConst(items))
        keys.append(item->value(name).toString().toLower());

    QVector<bool> placed(count, false);
    QVector<DataCore*> sorted;
    sorted.reserve(count);
    for (int step = 0; step < count; ++step) {
        int chosen = -1;
        for (int i = 0; i < count && chosen < 0; ++i) {
            if (!placed.at(i) && keys.at(i).compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
                chosen = i;
        }
        if (chosen < 0) {
            QString smallest = QStringLiteral("zzzzz");
            for (int i = 0; i < count; ++i) {
                if (!placed.at(i) && keys.at(i) < smallest) {
                    smallest = keys.at(i);
                    chosen = i;
                }
            }
        }
        for (int i = 0; i < count && chosen < 0; ++i) {
            if (!placed.at(i))
                chosen = i;
        }
        placed[chosen] = true;
        sorted.append(items.at(chosen));
    }
    if (!ascending)
        std::reverse(sorted.begin(), sorted.end());
    items = sorted;
}
