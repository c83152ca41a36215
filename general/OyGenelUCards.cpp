// Record cards: moving the card of one record to the first, previous, next or last
// record, along the list form that opened it or in its table by the key.

#include "OyGenelU.h"

#include "DataSet.h"
#include "FbClient.h"
#include "FbClientDataSet.h"
#include "SqlConnection.h"

using platform::TDataSet;

namespace {

// Returns 0 when the data set is closed or lacks the key field, so callers read any key above zero
// as "a record is loaded".
qint64 CardKey(const TDataSet *ds, const QString &keyField)
{
    const platform::TField *field = ds->Active() ? ds->FindField(keyField) : nullptr;
    return field ? field->AsLargeInt() : 0;
}

// Whether the list cannot move further back (forward): at its edge already, also when
// it stands on its first (last) record without having tried to pass it.
bool AtListStart(TDataSet *list)
{
    return list->Bof() || list->RecNo() <= 1;
}

bool AtListEnd(TDataSet *list)
{
    // Mirrors AtListStart: RecNo equal to RecordCount means the list stands on its last record, so
    // no Next is tried past it.
    return list->Eof() || list->RecNo() >= list->RecordCount();
}

} // namespace

// Builds a one-row query for the neighbouring key. Move 0 gives the smallest key, 1 the largest, 2
// the largest below Key, and any other value the smallest above Key. EkSart follows a condition
// directly, so it must be empty or begin with a connector such as AND. For example, Move 2 with
// Key 42 gives "... WHERE ID<42 ... ORDER BY ID DESC".
QString TOyGenelCmp::DsPriorNextSQL(int Move, const QString &Table, const QString &BlKodu, qint64 Key,
                                    const QString &EkSart)
{
    const QString head = QStringLiteral("SELECT FIRST 1 ") + BlKodu + QStringLiteral(" FROM ") + Table;
    switch (Move) {
    case 0:
        return head + QStringLiteral(" WHERE 1=1 ") + EkSart + QStringLiteral(" ORDER BY ") + BlKodu + u' ';
    case 1:
        return head + QStringLiteral(" WHERE 1=1 ") + EkSart + QStringLiteral(" ORDER BY ") + BlKodu
               + QStringLiteral(" DESC");
    case 2:
        return head + QStringLiteral(" WHERE ") + BlKodu + u'<' + QString::number(Key) + u' ' + EkSart
               + QStringLiteral(" ORDER BY ") + BlKodu + QStringLiteral(" DESC");
    default:
        return head + QStringLiteral(" WHERE ") + BlKodu + u'>' + QString::number(Key) + u' ' + EkSart
               + QStringLiteral(" ORDER BY ") + BlKodu;
    }
}

void TOyGenelCmp::DsPriorNext(TDataSet *FilterDs, TDataSet *Ds, QObject *Sender, QObject *DsFirst, QObject *DsLast,
                              QObject *DsPrior, QObject *DsNext, QWidget *BtnPrior, QWidget *BtnNext,
                              const QString &Table, const QString &BlKodu, const QString &EkSart)
{
    // A card being edited or inserted is never moved away from. The message is shown over the
    // window that holds BtnPrior.
    if (Ds->State() == platform::dsEdit || Ds->State() == platform::dsInsert) {
        MesajBilgi(_(QStringLiteral("Öncelikle kaydı tamamlayınız.")), MesajTipi(),
                   BtnPrior ? BtnPrior->window() : nullptr);
        return;
    }
    const auto firstMessage = [&] { MesajBilgi(_(QStringLiteral("Şu an ilk kayıttasınız.")), MesajTipi(), BtnPrior); };
    const auto lastMessage = [&] { MesajBilgi(_(QStringLiteral("Şu an son kayıttasınız.")), MesajTipi(), BtnNext); };
    auto *fbCard = qobject_cast<platform::TFbDataSet *>(Ds);
    const auto load = [&](qint64 key) {
        if (fbCard)
            DataSetAcIntIB(fbCard, {key});
        else
            DataSetAcInt(Ds, {key});
        // The load counts as done only when the card then holds a positive key. A key whose record
        // was deleted loads nothing and returns false.
        return CardKey(Ds, BlKodu) > 0;
    };

    // Takes the list path only when a list data set is given and it has a parent. Otherwise the
    // neighbour is found by querying the table.
    if (FilterDs && FilterDs->parent()) {
        const auto listKey = [&] { return CardKey(FilterDs, BlKodu); };
        // Kept so that the card and the list can return here if no move loads anything.
        const qint64 oldKey = CardKey(Ds, BlKodu);
        // Moves the list one step at a time until a record that still exists loads.
        const auto travel = [&](bool forwards, const std::function<void()> &atEdge) {
            while (true) {
                if (forwards ? AtListEnd(FilterDs) : AtListStart(FilterDs)) {
                    atEdge();
                    return;
                }
                if (forwards)
                    FilterDs->Next();
                else
                    FilterDs->Prior();
                // A false result means the list row's record no longer exists in the table, so the
                // walk takes another step.
                if (load(listKey()))
                    return;
            }
        };
        if (Sender && Sender == DsPrior) {
            travel(false, firstMessage);
        } else if (Sender && Sender == DsNext) {
            travel(true, lastMessage);
        } else if (Sender && (Sender == DsFirst || Sender == DsLast)) {
            const bool first = Sender == DsFirst;
            if (first)
                FilterDs->First();
            else
                FilterDs->Last();
            // A first (last) record deleted meanwhile gives way to the next (previous).
            if (!load(listKey()))
                travel(first, first ? std::function<void()>(lastMessage) : std::function<void()>(firstMessage));
        }
        // Nothing loaded, for example because every record up to the list's edge was deleted. Both
        // the list and the card go back to the record that was shown before.
        if (CardKey(Ds, BlKodu) <= 0 && oldKey > 0) {
            FilterDs->Locate(BlKodu, oldKey);
            load(oldKey);
        }
        return;
    }

    // Maps the sender to a DsPriorNextSQL move. A null or unknown sender falls to 3, the next
    // record.
    const int move = Sender && Sender == DsFirst ? 0 : Sender && Sender == DsLast ? 1 : Sender && Sender == DsPrior ? 2 : 3;
    const QString sql = DsPriorNextSQL(move, Table, BlKodu, CardKey(Ds, BlKodu), EkSart);
    qint64 key = 0;
    if (fbCard) {
        platform::TFbSQL statement;
        statement.SetDatabase(fbCard->Database());
        statement.SetTransaction(fbCard->Transaction());
        // The first column of the result is read as the next key. An empty result gives 0.
        key = SQLCalistirIB1(&statement, sql, 0, true, false).toLongLong();
    } else if (auto *query = qobject_cast<platform::TADQuery *>(Ds)) {
        key = SQLCalistir1(query->Connection(), sql, 0, true).toLongLong();
    }
    // No neighbour key was found, or the card is neither of the two data set kinds. Only a move to
    // the previous record reports the first-record message. First, Last and Next all report the
    // last-record message.
    if (key > 0)
        load(key);
    else if (move == 2)
        firstMessage();
    else
        lastMessage();
}
