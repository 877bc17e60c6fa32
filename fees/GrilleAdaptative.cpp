/*
 * Holds the state of an adaptive fee grid and turns ticks and typed quantities into pupil rows of
 * the school's shared collection. The fee chosen decides the mode: daily ticks on one item and one
 * day, or quantities per item. Cells are not cached: Pointage and Quantite look the row up in the
 * collection at each call, and the editing methods use them to choose between adding, changing and
 * deleting. Fee, pupils and, for ticks, the day must be set before editing. Writes go through
 * Ecrit, which drops the collection when one fails.
 */
#include "fees/GrilleAdaptative.h"

#include "core/SaveTransaction.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QDate>

#include <limits>

TGrilleAdaptative::TGrilleAdaptative(TEcole &ecole, int professeurId)
    : m_ecole(ecole), m_professeurId(professeurId)
{
}

QList<TFrais *> TGrilleAdaptative::FraisProposes(TEcole &ecole, int professeurId)
{
    QList<TFrais *> liste;
    TAllFrais *frais = ecole.GetAllFrais();
    for (int i = 0; i < frais->Count(); ++i) {
        TFrais *f = frais->GetItem(i);
        // A fee must pass all three tests: adaptive, still open and of concern to the teacher.
        if (f->IsAdaptatif() && !f->FLG_CLOTURE && f->ConcernsTeacher(professeurId))
            liste.append(f);
    }
    return liste;
}

QList<TEleve *> TGrilleAdaptative::ElevesDeClasse(const TClasse &classe, bool sortis)
{
    QList<TEleve *> eleves;
    for (int i = 0; i < classe.NbEleves(); ++i)
        if (TEleve *e = classe.GetEleve(i); e && (sortis || !e->FlgSortie))
            eleves.append(e);
    return eleves;
}

QList<TEleve *> TGrilleAdaptative::ElevesDuGroupe(const TListeEleves *groupe, bool sortis)
{
    QList<TEleve *> eleves;
    if (!groupe)
        return eleves;
    // The pupil is the second half of a group's line; a line without one is passed over.
    for (const auto &ligne : groupe->Lignes)
        if (TEleve *e = ligne.second; e && (sortis || !e->FlgSortie))
            eleves.append(e);
    return eleves;
}

// Weekends are settled without looking at the holidays. The holiday calendar is then asked for
// level 1 when `fondamental` is set, and for level 0 otherwise.
bool TGrilleAdaptative::JourOuvert(TEcole &ecole, TDateTime jour, bool fondamental)
{
    const int jourSemaine = jour.ToDate().dayOfWeek();
    if (jourSemaine == Qt::Saturday || jourSemaine == Qt::Sunday)
        return false;
    return !ecole.GetConges()->IsJourCongeNiveau(fondamental ? 1 : 0, jour);
}

// Items and chosen item are cleared before the new fee is read, so nothing of the former fee can
// be written under the new one. With a null fee both modes are false, the cells read as empty and
// edits are refused.
void TGrilleAdaptative::ChoisitFrais(TFrais *frais)
{
    m_frais = frais;
    m_items.clear();
    m_item = nullptr;
    if (!frais)
        return;
    m_ecole.GetFraisItems()->ListItemsOfFee(m_items, frais->Id);
    if (EstPointage() && m_items.size() == 1)
        m_item = m_items.first();
}

bool TGrilleAdaptative::EstQuantites() const
{
    return m_frais && m_frais->TYPE_ADAPTATIF == kAdaptatifCatalogue;
}

bool TGrilleAdaptative::EstPointage() const
{
    // A sub-kind never given is read as a daily fee.
    return m_frais &&
           (m_frais->TYPE_ADAPTATIF == kAdaptatifPointage || m_frais->TYPE_ADAPTATIF == kAdaptatifAucun);
}

// Builds a row in memory only; it is stored once the caller has added it to the collection and
// saved. The item's price is copied as it is now, and the teacher is the grid's. The caller sets
// the day or the quantity.
TFraisItemEleve *TGrilleAdaptative::NouvelleLigne(const TEleve &eleve, const TFraisItem &item) const
{
    auto *r = new TFraisItemEleve;
    r->FRAIS_ITEM_ID = item.Id;
    r->ELEVE_ID = eleve.ELEVE_ID;
    r->COUT_UNIT = item.PRIX;
    r->PROF_ID = m_professeurId;
    return r;
}

// Passes on the result of the write, or releases the pupils' rows and lets the error go on. Row
// pointers obtained before a failure must not be used after it.
template <class F> auto TGrilleAdaptative::Ecrit(F &&ecriture) -> decltype(ecriture())
{
    try {
        return ecriture();
    } catch (...) {
        // The pupils' rows are read again: none stays in memory that the
        // database does not hold, nor the other way round.
        m_ecole.ReleaseFraisItemsEleves();
        throw;
    }
}

// The search always uses kAdaptatifPointage, even for a fee whose sub-kind was never given, as
// EstPointage treats both alike.
TFraisItemEleve *TGrilleAdaptative::Pointage(int ligne) const
{
    if (!EstPointage() || !m_item || ligne < 0 || ligne >= m_eleves.size())
        return nullptr;
    return m_ecole.GetFraisItemsEleves()->Find(m_eleves[ligne]->ELEVE_ID, m_item->Id, kAdaptatifPointage,
                                               m_jour);
}

// The stored row itself is the tick: present, it is deleted; absent, one is added for the day. Two
// calls in a row bring the pupil back to where he was.
bool TGrilleAdaptative::Bascule(int ligne)
{
    if (!EstPointage() || !m_item || ligne < 0 || ligne >= m_eleves.size())
        return false;
    return Ecrit([&] {
        TFraisItemsEleves *rows = m_ecole.GetFraisItemsEleves();
        if (TFraisItemEleve *r = Pointage(ligne)) {
            rows->Delete(r);
        } else {
            TFraisItemEleve *n = NouvelleLigne(*m_eleves[ligne], *m_item);
            n->DATE_FRAIS = m_jour;
            rows->Add(n);
        }
        rows->Save();
        return true;
    });
}

// Pupils already ticked are skipped, so they do not get a second row for the day. With 25 pupils
// of whom 4 are ticked, 21 rows are added and 21 is returned.
int TGrilleAdaptative::ToutCocher()
{
    if (!EstPointage() || !m_item)
        return 0;
    return Ecrit([&] {
        TFraisItemsEleves *rows = m_ecole.GetFraisItemsEleves();
        // The transaction makes the ticks all or nothing; it is opened and the collection tracked
        // before the first row is added.
        TSaveTransaction tx;
        tx.Track(*rows);
        int n = 0;
        for (int i = 0; i < m_eleves.size(); ++i) {
            if (Pointage(i))
                continue;
            TFraisItemEleve *r = NouvelleLigne(*m_eleves[i], *m_item);
            r->DATE_FRAIS = m_jour;
            rows->Add(r);
            ++n;
        }
        rows->Save();
        tx.Commit();
        return n;
    });
}

// The mirror of ToutCocher, also in one transaction. Only rows of the grid's pupils, the chosen
// item and the chosen day are deleted; with 4 of 25 pupils ticked it returns 4.
int TGrilleAdaptative::ToutDecocher()
{
    if (!EstPointage() || !m_item)
        return 0;
    return Ecrit([&] {
        TFraisItemsEleves *rows = m_ecole.GetFraisItemsEleves();
        TSaveTransaction tx;
        tx.Track(*rows);
        int n = 0;
        for (int i = 0; i < m_eleves.size(); ++i)
            if (TFraisItemEleve *r = Pointage(i)) {
                rows->Delete(r);
                ++n;
            }
        rows->Save();
        tx.Commit();
        return n;
    });
}

TFraisItemEleve *TGrilleAdaptative::Quantite(int ligne, int item) const
{
    if (!EstQuantites() || ligne < 0 || ligne >= m_eleves.size() || item < 0 || item >= m_items.size())
        return nullptr;
    // An empty date is passed because a quantity is not tied to a day, so the grid's day has no
    // effect here.
    return m_ecole.GetFraisItemsEleves()->Find(m_eleves[ligne]->ELEVE_ID, m_items[item]->Id,
                                               kAdaptatifCatalogue, TDateTime());
}

TGrilleAdaptative::TSaisie TGrilleAdaptative::SaisitQuantite(int ligne, int item, const QString &texte)
{
    if (!EstQuantites() || ligne < 0 || ligne >= m_eleves.size() || item < 0 || item >= m_items.size())
        return TSaisie::Refusee;
    const QString t = texte.trimmed();
    // Only the digits 0 to 9 pass: " 12 " is trimmed and accepted, while "-3", "1,5" and "1 000"
    // are not. The empty string is kept apart, as it means deletion and not an error.
    const bool chiffres = !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    // Read as a 64-bit number so that an excess can be seen before narrowing to int: "3000000000"
    // converts but exceeds 2147483647 and is refused, and a text of 25 digits fails the conversion
    // itself.
    const qlonglong qte = chiffres ? t.toLongLong(&ok) : 0;
    // Text that is no number (pasted), or a number the column cannot hold,
    // changes nothing: deleting the row for it would lose what was stored.
    if ((!t.isEmpty() && !chiffres) || (chiffres && (!ok || qte > std::numeric_limits<int>::max())))
        return TSaisie::Refusee;
    TFraisItem *fraisItem = m_items[item];
    TEleve *eleve = m_eleves[ligne];
    return Ecrit([&] {
        TFraisItemsEleves *rows = m_ecole.GetFraisItemsEleves();
        TFraisItemEleve *r = Quantite(ligne, item);
        // "00" is a zero as much as "0".
        if (t.isEmpty() || qte == 0) {
            // Clearing a cell that has no row writes nothing, but still counts as Effacee.
            if (r) {
                rows->Delete(r);
                rows->Save();
            }
            return TSaisie::Effacee;
        }
        // An existing row takes the item's present price too, so changing a quantity also brings
        // an old price up to date.
        if (!r)
            r = NouvelleLigne(*eleve, *fraisItem);
        else
            r->COUT_UNIT = fraisItem->PRIX;
        r->QTE = int(qte);
        // Worked out from the unit price just set: a price of 2.50 and a quantity of 3 give 7.50.
        // It must follow the price and quantity above.
        r->COUT_TOTAL = r->COUT_UNIT * int(qte);
        r->PROF_ID = m_professeurId;
        rows->Add(r);
        rows->Save();
        return TSaisie::Enregistree;
    });
}

// Counts pupils, not rows: in quantity mode the inner loop stops at the first item found, so a
// pupil with three items adds 1. With no fee chosen the result is 0.
int TGrilleAdaptative::Compte() const
{
    int n = 0;
    for (int i = 0; i < m_eleves.size(); ++i) {
        if (EstPointage()) {
            n += Pointage(i) ? 1 : 0;
        } else if (EstQuantites()) {
            for (int k = 0; k < m_items.size(); ++k)
                if (Quantite(i, k)) {
                    ++n;
                    break;
                }
        }
    }
    return n;
}

// Zero and one take the singular: "0 élève concerné", "1 élève concerné", "2 élèves concernés".
QString TGrilleAdaptative::TexteCompte(int compte)
{
    return QString::number(compte) +
           (compte > 1 ? QStringLiteral(" élèves concernés") : QStringLiteral(" élève concerné"));
}
