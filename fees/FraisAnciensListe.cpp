/*
 * Saves and deletes entries of the legacy fee list and keeps the pupils' FRAIS_ELEVE_OLD rows in
 * step with them. SaveLegacyFee compares the ticked classes or years with the entry's attributions
 * and turns the differences into classes to charge and classes to uncharge. Those classes become
 * pupils still at school, whose rows are inserted or deleted for the current school year. Entry,
 * attributions and rows share one transaction. Because the rows are written by direct SQL, the
 * pupils touched are gathered on the way and their cached lists dropped afterwards, on success as
 * on failure.
 */
#include "fees/FraisAnciensListe.h"

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"

#include <QSet>
#include <algorithm>
#include <memory>

namespace {

using TCleClasseFraisAncien = QPair<QString, QString>;

// The pupils still at school of the classes whose code and sub-class are
// listed, each once, in class then list order.
QList<TEleve *> ElevesDesClassesFraisAncien(const TEcole &ecole, const QSet<TCleClasseFraisAncien> &classes)
{
    // The set of identifiers keeps a pupil found in two listed classes from appearing twice, which
    // would otherwise give him two rows of the same entry.
    QList<TEleve *> eleves;
    QSet<int> vus;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        const TClasse *c = ecole.GetClasse(i);
        if (!classes.contains({c->ClasseCode, c->SousClasse}))
            continue;
        for (int j = 0; j < c->NbEleves(); ++j) {
            TEleve *e = c->GetEleve(j);
            if (e && !e->FlgSortie && !vus.contains(e->ELEVE_ID)) {
                vus.insert(e->ELEVE_ID);
                eleves << e;
            }
        }
    }
    return eleves;
}

// Keys are code and sub-class together, so two classes sharing a code but not a sub-class stay
// distinct.
QSet<TCleClasseFraisAncien> ToutesLesClassesFraisAncien(const TEcole &ecole)
{
    QSet<TCleClasseFraisAncien> classes;
    for (int i = 0; i < ecole.NbClasses(); ++i)
        classes.insert({ecole.GetClasse(i)->ClasseCode, ecole.GetClasse(i)->SousClasse});
    return classes;
}

// A year of study is matched on the class's Niveau. With years {1, 3}, the classes of Niveau 1 and
// 3 are returned and a class of Niveau 2 is not. An empty set of years gives no class.
QSet<TCleClasseFraisAncien> ClassesDesAnneesFraisAncien(const TEcole &ecole, const QSet<int> &annees)
{
    QSet<TCleClasseFraisAncien> classes;
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        const TClasse *c = ecole.GetClasse(i);
        if (annees.contains(c->Niveau))
            classes.insert({c->ClasseCode, c->SousClasse});
    }
    return classes;
}

// The pupils of the year who hold a row of the entry.
QSet<int> ElevesFacturesFraisAncien(int listeFraisId, int annee)
{
    // The read is restricted to one school year, so a row of the same entry from another year
    // neither blocks a new charge nor gets deleted.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM FRAIS_ELEVE_OLD WHERE LISTEFRAIS_ID = :iListe AND "
                               "ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iListe")).SetAsInteger(listeFraisId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    QSet<int> ids;
    for (; !q.Eof(); q.Next())
        ids.insert(q.Fields(0).AsInteger());
    return ids;
}

// A pupil's row of the entry, as TAllFraisEleve writes one made for it:
// nothing paid, nothing typed, no date. The identifiers come in one draw.
void FactureFraisAncien(const QList<TEleve *> &eleves, int listeFraisId, int annee, QSet<TEleve *> &touches)
{
    // Pupils who already hold a row are left out, so charging again keeps what was paid or typed
    // on it. This is what lets the whole-school target be saved repeatedly without doubling rows.
    const QSet<int> deja = ElevesFacturesFraisAncien(listeFraisId, annee);
    QList<TEleve *> aFacturer;
    for (TEleve *e : eleves)
        if (!deja.contains(e->ELEVE_ID))
            aFacturer << e;
    if (aFacturer.isEmpty())
        return;
    // One call reserves as many identifiers as there are rows to insert, and the loop numbers them
    // upwards from the value returned. For pupils 5, 8 and 9 where 8 is already charged, two are
    // reserved; if 41 comes back, pupil 5 gets 41 and pupil 9 gets 42. The list must therefore not
    // grow after this line.
    int id = DataModule1->NextCounters(QStringLiteral("FRAISELEVE"), int(aFacturer.size()));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, LISTEFRAIS_ID, "
                               "REMARQUE, MONTANT_VERSE, MONTANT_DU, DATE_VERSEMENT) VALUES (:iId, :iEleve, :iAnnee, "
                               ":iListe, NULL, :nVerse, :nDu, NULL)"));
    // The statement stays prepared between executions, as only the parameter values change from
    // one pupil to the next.
    q.SetKeepPrepared(true);
    for (TEleve *e : aFacturer) {
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id++);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e->ELEVE_ID);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iListe")).SetAsInteger(listeFraisId);
        q.ParamByName(QStringLiteral("nVerse")).SetAsCurrency(Currency());
        q.ParamByName(QStringLiteral("nDu")).SetAsCurrency(Currency());
        q.ExecSQL();
        // Noted once the insert has gone through, so that the caller knows whose cached list no
        // longer matches the table.
        touches.insert(e);
    }
}

// The reverse of FactureFraisAncien: the pupil's row of the entry is deleted for this school year,
// whatever amounts it holds. Rows of other years stay.
void DechargeFraisAncien(const QList<TEleve *> &eleves, int listeFraisId, int annee, QSet<TEleve *> &touches)
{
    if (eleves.isEmpty())
        return;
    // Reading the holders first limits both the deletes and `touches` to pupils who really have a
    // row; the others keep their cached list.
    const QSet<int> factures = ElevesFacturesFraisAncien(listeFraisId, annee);
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("DELETE FROM FRAIS_ELEVE_OLD WHERE LISTEFRAIS_ID = :iListe AND ANNEE_SCOLAIRE = "
                               ":iAnnee AND ELEVE_ID = :iEleve"));
    q.SetKeepPrepared(true);
    for (TEleve *e : eleves) {
        if (!factures.contains(e->ELEVE_ID))
            continue;
        q.ParamByName(QStringLiteral("iListe")).SetAsInteger(listeFraisId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e->ELEVE_ID);
        q.ExecSQL();
        touches.insert(e);
    }
}

// The rows were written beside the pupils' cached lists: they are read again
// at their next use, whether the write landed or not.
void OublieFraisElevesAnciens(const QSet<TEleve *> &touches)
{
    // Must run once the transaction has ended, otherwise a list read again too early could hold
    // rows that a rollback then removes.
    for (TEleve *e : touches)
        e->FreeFraisEleve();
}

// The entry as it was before a save or a deletion that failed.
struct TEtatFraisAncien
{
    // Copies the plain fields but not the attributions, which Rend reads back from the database.
    // It must be built before the first change to the entry.
    explicit TEtatFraisAncien(const TFraisAncien &f)
        : libelle(f.LIBELLE), cout(f.COUT), type(f.TYPE_FRAIS), recurent(f.FLG_RECURENT), state(f.State)
    {
    }
    // Meant for use after the rollback, since the attributions are loaded from the database. The
    // plain fields are put back first, so they are right even if that reading fails.
    void Rend(TFraisAncien &f) const
    {
        f.LIBELLE = libelle;
        f.COUT = cout;
        f.TYPE_FRAIS = type;
        f.FLG_RECURENT = recurent;
        // The state goes back with the values, so that the entry does not keep the state the
        // failed save or deletion gave it.
        f.State = state;
        // The attributions as the database holds them again.
        try {
            f.SetAttributions(std::make_unique<TFraisAttributions>(&f));
        } catch (...) {
            // Left as the rollback gave them back; the first error is the one to tell.
        }
    }
    QString libelle;
    Currency cout;
    int type;
    bool recurent;
    TObjectState state;
};

// Attributions without a class code, such as those made for a year of study, are skipped. The set
// counts a class once even if it is attributed twice.
QSet<TCleClasseFraisAncien> ClassesAttribueesFraisAncien(const TFraisAttributions &attributions)
{
    QSet<TCleClasseFraisAncien> classes;
    for (int i = 0; i < attributions.Count(); ++i) {
        const TFraisAttribution *a = attributions.GetItem(i);
        if (!a->CODE_CLASSE.isEmpty())
            classes.insert({a->CODE_CLASSE, a->SOUS_CLASSE});
    }
    return classes;
}

// An ANNEE of zero or less marks an attribution that is not for a year of study, and it is
// skipped.
QSet<int> AnneesAttribueesFraisAncien(const TFraisAttributions &attributions)
{
    QSet<int> annees;
    for (int i = 0; i < attributions.Count(); ++i)
        if (attributions.GetItem(i)->ANNEE > 0)
            annees.insert(attributions.GetItem(i)->ANNEE);
    return annees;
}

} // namespace

// Works by difference: only classes or years whose tick differs from the stored attributions lead
// to charges or uncharges. The caller gets back the same pointer for an existing entry, and for a
// new one the object now held by the list.
TFraisAncien *SaveLegacyFee(TEcole &ecole, TFraisAncien *frais, const TSaisieFraisAncien &saisie)
{
    // Both rights are asked for before anything is changed, since a save writes the list as well
    // as the pupils' rows.
    ExigeDroit(kDroitListeFrais);
    ExigeDroit(TAllFraisEleve::kDroit);
    TListeFrais *liste = ecole.GetListeFrais();
    const bool nouveau = frais == nullptr;
    std::unique_ptr<TEtatFraisAncien> avant;
    if (!nouveau)
        avant = std::make_unique<TEtatFraisAncien>(*frais);
    // Declared outside the try block so that the catch below still knows which pupils had rows
    // written before the failure.
    QSet<TEleve *> touches;
    try {
        WithDistributorErrors([&] {
            TSaveTransaction tx;
            // The list is tracked before the entry is added or changed, so that the transaction
            // knows it from the start.
            tx.Track(*liste);
            if (nouveau)
                frais = new TFraisAncien;
            frais->LIBELLE = saisie.Libelle;
            frais->COUT = saisie.Montant;
            // A type outside the known range is brought to the nearest end, so one of the three
            // branches below fits the stored value.
            frais->TYPE_FRAIS = std::clamp(saisie.TypeFrais, kListeFraisEcole, kListeFraisClasse);
            frais->FLG_RECURENT = saisie.Recurent;
            liste->Add(frais);
            // The entry is saved ahead of its attributions and of the pupils' rows, which are
            // written under its Id.
            liste->Save();

            TFraisAttributions *attributions = frais->Attributions();
            tx.Track(*attributions);
            // The differences to apply. With 1A and 1B attributed and 1B and 2A ticked, `ajoutees`
            // gets 2A and `retirees` gets 1A; 1B is in neither, so its pupils' rows are left
            // alone.
            QSet<TCleClasseFraisAncien> ajoutees, retirees;
            if (frais->TYPE_FRAIS == kListeFraisClasse) {
                const QSet<TCleClasseFraisAncien> cochees(saisie.Classes.cbegin(), saisie.Classes.cend());
                // The loop runs over the school's classes, not over the ticks: a ticked class the
                // school does not have creates nothing, and an attribution to such a class is not
                // removed.
                for (const TCleClasseFraisAncien &cle : ToutesLesClassesFraisAncien(ecole)) {
                    TFraisAttribution *a = attributions->FindByClass(cle.first, cle.second);
                    if (cochees.contains(cle) && !a) {
                        a = new TFraisAttribution;
                        a->CODE_CLASSE = cle.first;
                        a->SOUS_CLASSE = cle.second;
                        attributions->Add(a);
                        ajoutees.insert(cle);
                    } else if (!cochees.contains(cle) && a) {
                        attributions->Delete(a);
                        retirees.insert(cle);
                    }
                }
            } else if (frais->TYPE_FRAIS == kListeFraisAnnee) {
                QSet<int> anneesAjoutees, anneesRetirees;
                // The range matches the years the panel can tick; a value outside 1 to 7 in the
                // input is ignored.
                for (int annee = 1; annee <= 7; ++annee) {
                    TFraisAttribution *a = attributions->FindByAnnee(annee);
                    const bool cochee = saisie.Annees.contains(annee);
                    if (cochee && !a) {
                        a = new TFraisAttribution;
                        a->ANNEE = annee;
                        attributions->Add(a);
                        anneesAjoutees.insert(annee);
                    } else if (!cochee && a) {
                        attributions->Delete(a);
                        anneesRetirees.insert(annee);
                    }
                }
                // Years are turned into classes here, so that the charging below works the same
                // way for both kinds of target. Ticking year 2 where there was none charges the
                // classes of Niveau 2.
                ajoutees = ClassesDesAnneesFraisAncien(ecole, anneesAjoutees);
                retirees = ClassesDesAnneesFraisAncien(ecole, anneesRetirees);
            } else {
                // The whole school has no attribution to compare with, so every class is handed
                // over at each save; the pupils already charged are filtered out later. A pupil
                // who arrived since the last save is thus picked up.
                ajoutees = ToutesLesClassesFraisAncien(ecole);
            }
            attributions->Save();
            FactureFraisAncien(ElevesDesClassesFraisAncien(ecole, ajoutees), frais->Id, ecole.AnneeScolaire, touches);
            DechargeFraisAncien(ElevesDesClassesFraisAncien(ecole, retirees), frais->Id, ecole.AnneeScolaire, touches);
            // Comes last: an exception from any step above skips it, and the entry, attributions
            // and rows are rolled back together.
            tx.Commit();
        });
    } catch (...) {
        OublieFraisElevesAnciens(touches);
        // A new entry is taken out of the list before it is freed, so the list does not keep a
        // dangling pointer. If the failure came before it was created, `frais` is still null and
        // `avant` too, and there is nothing to undo.
        if (nouveau && frais) {
            liste->Remove(frais);
            delete frais;
        } else if (avant) {
            avant->Rend(*frais);
        }
        // The caller is told of the failure after memory has been put back, and must not use a new
        // entry's pointer since none is returned.
        throw;
    }
    OublieFraisElevesAnciens(touches);
    return frais;
}

// The pupils' rows go first, then the entry, in one transaction. An entry that is not in the list,
// null included, is ignored without asking for any right.
void DeleteLegacyFee(TEcole &ecole, TFraisAncien *frais)
{
    TListeFrais *liste = ecole.GetListeFrais();
    // The position is kept so that a failed deletion can put the entry back where the user saw it.
    const qsizetype at = liste->Items.indexOf(frais);
    if (at < 0)
        return;
    ExigeDroit(kDroitListeFrais);
    ExigeDroit(TAllFraisEleve::kDroit);
    const TEtatFraisAncien avant(*frais);
    QSet<TEleve *> touches;
    try {
        WithDistributorErrors([&] {
            TSaveTransaction tx;
            tx.Track(*liste);
            TFraisAttributions *attributions = frais->Attributions();
            if (attributions)
                tx.Track(*attributions);
            // Every pupil still at school loses the entry's row, whatever the
            // target charged him: the row of a deleted entry means nothing.
            DechargeFraisAncien(ElevesDesClassesFraisAncien(ecole, ToutesLesClassesFraisAncien(ecole)), frais->Id,
                                ecole.AnneeScolaire, touches);
            // Moves the entry from Items to the pending deletions in Deleted; Save then writes the
            // deletion. `frais` must not be used after the commit.
            liste->Delete(frais);
            liste->Save();
            tx.Commit();
        });
    } catch (...) {
        OublieFraisElevesAnciens(touches);
        // The rollback left the entry pending deletion: it is the list's again.
        if (liste->Deleted.removeOne(frais))
            liste->Items.insert(std::min(at, liste->Items.size()), frais);
        // Done once the entry is back in the list, and after the rollback, so that its
        // attributions can be read from the database again.
        avant.Rend(*frais);
        throw;
    }
    OublieFraisElevesAnciens(touches);
}

// Clamps the type as the save does, so that an out-of-range value in the database cannot index
// outside the label tables.
QString ConcerneFraisAncien(const TFraisAncien &frais)
{
    const int type = std::clamp(frais.TYPE_FRAIS, kListeFraisEcole, kListeFraisClasse);
    if (type == kListeFraisEcole)
        return LibellesTypeListeFrais[kListeFraisEcole];
    // Only the target's own attributions: a list of classes kept from an
    // earlier target is not counted as years.
    int n = 0;
    if (const TFraisAttributions *attributions = frais.Attributions())
        n = type == kListeFraisAnnee ? int(AnneesAttribueesFraisAncien(*attributions).size())
                                     : int(ClassesAttribueesFraisAncien(*attributions).size());
    // Zero takes the singular, as in French: 0 and 1 use the first table, 2 and more the plural
    // one. Two attributions to the same year count once, because n is the size of a set.
    return QStringLiteral("%1 %2").arg(n).arg(n <= 1 ? LibellesTypeListeFrais[type]
                                                     : LibellesTypeListeFraisPluriel[type]);
}
