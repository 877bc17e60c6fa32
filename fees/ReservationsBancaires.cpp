/*
 * Turns bank statement lines into payments by reading the structured reference in a line's
 * communication: its code part picks fees, meals or childcare and sometimes a school year, its
 * other part picks the person. A booking pass walks the rows, leaves out lines that a payment
 * already carries, and writes the outcome on the rows and in two counters. The saving entry point
 * wraps that pass in one money transaction: lines already known are set aside, new lines are
 * stored to get identifiers, then booked, then the payments are saved and duplicates deleted. Two
 * global counters tell other code when such a pass is running.
 */
#include "fees/ReservationsBancaires.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SqlValues.h"
#include "core/TransactionArgent.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace {

// Dispatch compares these reserved codes before it looks for a fee of that identifier, so a fee
// numbered 90, 98, 99, 5000, or 20000 and above is not looked up by its code.
constexpr int kCodeGarderie = 5000;
constexpr int kCodeRepas = 99;
constexpr int kCodeRepasOrganisme = 98;
constexpr int kCodeRepasPersonnel = 90;
constexpr int kCodeFraisSansFrais = 20000;
constexpr int kDecalageAnneeFrais = 18000;

// Without FLG_LIMITA everybody passes; with it the user needs the role of the account concerned.
// The next two functions apply the same rule to meals and childcare.
bool DroitFraisReservation()
{
    return !GlobalParams.FLG_LIMITA || CurrentUser.CompteFraisUtilisateur;
}
bool DroitRepasReservation()
{
    return !GlobalParams.FLG_LIMITA || CurrentUser.CompteRepasUtilisateur;
}
bool DroitGarderieReservation()
{
    return !GlobalParams.FLG_LIMITA || CurrentUser.CompteGarderieUtilisateur;
}

// A null year or a code that is not positive answers false, so a caller may pass a previous year
// that is not there. Otherwise the fee itself or items of it on the pupil are enough.
bool AFraisReservation(TEcole *ecole, int fraisId, int eleveId)
{
    if (!ecole || fraisId <= 0)
        return false;
    return ecole->GetFraisEleves()->HasFee(fraisId, eleveId, *ecole->GetAllFrais()) ||
           ecole->GetFraisItemsEleves()->HasItems(fraisId, eleveId);
}

auto NomEleveReservation(const TEleve *eleve) -> QString
{
    return eleve->NOM + QLatin1Char(' ') + eleve->PRENOM;
}

// One pass over the rows. It holds references to the years and the result, which must outlive it,
// and its own set of line identifiers, which grows as rows are tried.
class TPasseReservation
{
public:
    // `lies`: the lines a payment carried when the pass began.
    TPasseReservation(const TAnneesReservation &annees, TResultatReservation &resultat, QSet<int> lies)
        : a(annees), r(resultat), lies(std::move(lies))
    {
    }

    // False when the row was skipped or refused (the bar does not move).
    bool Traite(TLigneImport &ligne)
    {
        // The pointer is used unchecked: BookMovementsSuivi has already dropped the rows without a
        // movement or without an identifier.
        TExtrait *m = ligne.Movement;
        // A line listed twice is tried once.
        if (lies.contains(m->Id))
            return false;
        // Marked before the outcome is known, so a second row on the same line is passed over even
        // when the first one ended as unknown.
        lies.insert(m->Id);
        const QString chiffres = ExtractReference(m->COMMUNICATION);
        // Without a reference made only of digits there is no code and person to split. The row
        // counts as unknown but still moves the bar.
        if (chiffres.isEmpty() || !IsDigits(chiffres)) {
            Inconnu(ligne);
            return true;
        }
        const TReferenceStructuree ref = SplitReference(chiffres);
        const int code = ref.Code;
        const int id = ref.PersonneId;
        // Tested before Dispatch so that nothing is written for an account the user has no role
        // for.
        if (GlobalParams.FLG_LIMITA && Refuse(code, id)) {
            Inconnu(ligne);
            return false;
        }
        Dispatch(ligne, code, id);
        return true;
    }

private:
    const TAnneesReservation &a;
    TResultatReservation &r;
    QSet<int> lies;

    // Follows Dispatch's reading of the code to find which account role it needs, before anything
    // is written. True means the role is missing.
    bool Refuse(int code, int id) const
    {
        if (code == kCodeGarderie)
            return !DroitGarderieReservation();
        if (code == kCodeRepas || code == kCodeRepasOrganisme || code == kCodeRepasPersonnel)
            return !DroitRepasReservation();
        if (code >= kCodeFraisSansFrais || code < kCodeRepasPersonnel)
            return !DroitFraisReservation();
        // What is left, such as 95 or 1200, is a fee code only when the pupil has that fee this
        // year or the year before. Otherwise nothing is refused here and Dispatch marks the row
        // unknown.
        if (AFraisReservation(a.Annee, code, id) || AFraisReservation(a.Precedente, code, id))
            return !DroitFraisReservation();
        return false;
    }

    void Inconnu(TLigneImport &ligne)
    {
        ligne.Etat = TEtatMouvement::Inconnu;
        ++r.Inconnus;
    }

    // Fills the row for a pupil and counts it as booked whatever the state: bookings in an earlier
    // or a later year add to Comptabilises too.
    void Montre(TLigneImport &ligne, TEleve *eleve, TEtatMouvement etat)
    {
        ligne.Etat = etat;
        ligne.EleveId = eleve->ELEVE_ID;
        ligne.PersonnelId = 0;
        ligne.Personne = NomEleveReservation(eleve);
        ++r.Comptabilises;
    }

    // The line now belongs to `annee`: out of Y's list and off the row.
    void Deplace(TLigneImport &ligne, const TEcole &annee)
    {
        a.Extraits->MoveToYear(ligne.Movement, annee.AnneeScolaire);
        ligne.Movement = nullptr;
    }

    // The proof that a booking took place: the year's payments are asked whether one carries the
    // line, as the booking call itself gives ReserveFrais no answer to test.
    static bool FraisEcrit(TEcole &annee, int extraitId)
    {
        return annee.GetPaiementsEleves()->ExistsForExtrait(extraitId);
    }

    // Fee payment in `annee`, the row shown; false when nothing was written.
    bool ReserveFrais(TLigneImport &ligne, TEcole *annee, int fraisId, int id, bool deplace)
    {
        // A missing year or a pupil unknown there answers false before anything is written, which
        // lets Dispatch go on to another year.
        TEleve *eleve = annee ? annee->GetEleveById(id) : nullptr;
        if (!eleve)
            return false;
        annee->EnregistrePaiementFraisExtrait(fraisId, id, *ligne.Movement);
        if (!FraisEcrit(*annee, ligne.Movement->Id))
            return false;
        // Deplace must come after FraisEcrit, because it clears the Movement whose identifier that
        // check reads.
        if (deplace) {
            Deplace(ligne, *annee);
            Montre(ligne, eleve, TEtatMouvement::AnneeAnterieure);
        } else {
            Montre(ligne, eleve, TEtatMouvement::Comptabilise);
        }
        return true;
    }

    // The meal and childcare counterpart of ReserveFrais. It does not touch the row itself, so the
    // caller shows the result and moves the line. A missing year, or a module that is absent or
    // inactive, answers false.
    bool ReserveAutre(TModulePaiement module, TLigneImport &ligne, TEcole *annee, int id, unsigned flags)
    {
        IPaiementsModule *m = PaiementsModule(module);
        if (!annee || !m || !m->Actif())
            return false;
        return m->ReserveExtrait(*annee, id, *ligne.Movement, flags);
    }

    // The order of the tests is the rule: reserved codes, year codes above 20000, the pupil's
    // fees, then two-digit years. Code 24 is thus fee 24 when the pupil has it, and otherwise the
    // year 2024.
    void Dispatch(TLigneImport &ligne, int code, int id)
    {
        TEcole *y = a.Annee;
        TEcole *y1 = a.Precedente;
        TEcole *y2 = a.Suivante;
        if (code == kCodeGarderie) {
            TEleve *eleve = y->GetEleveById(id);
            if (eleve && ReserveAutre(TModulePaiement::Garderie, ligne, y, id, kReservationEleve))
                Montre(ligne, eleve, TEtatMouvement::Comptabilise);
            else
                Inconnu(ligne);
            return;
        }
        if (code == kCodeRepas) {
            // The first year that knows the pupil decides. When the module refuses there, the loop
            // stops and the row is unknown; the following years are not tried.
            for (auto [annee, etat] :
                 {std::pair{y, TEtatMouvement::Comptabilise}, std::pair{y1, TEtatMouvement::AnneeAnterieure},
                  std::pair{y2, TEtatMouvement::AnneeSuivante}}) {
                TEleve *eleve = annee ? annee->GetEleveById(id) : nullptr;
                if (!eleve)
                    continue;
                if (!ReserveAutre(TModulePaiement::Repas, ligne, annee, id, kReservationEleve))
                    break;
                // The line changes year only once the module has accepted it, since ReserveAutre
                // still needs the Movement that Deplace clears.
                if (annee != y)
                    Deplace(ligne, *annee);
                Montre(ligne, eleve, etat);
                return;
            }
            Inconnu(ligne);
            return;
        }
        if (code == kCodeRepasOrganisme) {
            TEleve *eleve = y->GetEleveById(id);
            if (eleve && ReserveAutre(TModulePaiement::Repas, ligne, y, id, kReservationOrganisme))
                Montre(ligne, eleve, TEtatMouvement::Comptabilise);
            else
                Inconnu(ligne);
            return;
        }
        if (code == kCodeRepasPersonnel) {
            // Here the identifier names a staff member, so the row is filled by hand: Montre takes
            // a pupil and sets PersonnelId to 0.
            TPersonnel *personnel = y->GetPersonnels()->GetById(id);
            if (personnel && ReserveAutre(TModulePaiement::Repas, ligne, y, id, kReservationPersonnel)) {
                ligne.Etat = TEtatMouvement::Comptabilise;
                ligne.EleveId = 0;
                ligne.PersonnelId = id;
                ligne.Personne = personnel->Nom + QLatin1Char(' ') + personnel->Prenom;
                ++r.Comptabilises;
            } else {
                Inconnu(ligne);
            }
            return;
        }
        if (code == kCodeFraisSansFrais) {
            // Fee 0 books the payment without naming a fee. The previous year is tried only for a
            // pupil absent from the current one; if he is present and nothing was written, the row
            // is unknown.
            if (!ReserveFrais(ligne, y, 0, id, false) &&
                !(y1 && !y->GetEleveById(id) && ReserveFrais(ligne, y1, 0, id, true)))
                Inconnu(ligne);
            return;
        }
        if (code > kCodeFraisSansFrais) {
            // The year sits in the code itself: 20023 gives 20023 - 18000 = 2023, compared with
            // the current year and then with the previous one, where the line moves along with its
            // payment.
            const int annee = code - kDecalageAnneeFrais;
            if (annee == y->AnneeScolaire)
                ReserveFrais(ligne, y, 0, id, false);
            else if (y1 && annee == y1->AnneeScolaire)
                ReserveFrais(ligne, y1, 0, id, true);
            return;
        }
        // The current year wins when the pupil has the fee in both years. He must also be found
        // there, or the code goes on to the previous year.
        if (AFraisReservation(y, code, id) && y->GetEleveById(id)) {
            if (!ReserveFrais(ligne, y, code, id, false))
                Inconnu(ligne);
            return;
        }
        if (AFraisReservation(y1, code, id)) {
            if (!ReserveFrais(ligne, y1, code, id, true))
                Inconnu(ligne);
            return;
        }
        // Must stay after the fee lookups: 95 or 1200 may be a fee's identifier, but from 90 up a
        // code is not read as a year.
        if (code >= kCodeRepasPersonnel) {
            Inconnu(ligne);
            return;
        }
        // Codes 1 to 89 that matched no fee of the pupil are the last digits of a school year: 23
        // means 2000 + 23 = 2023.
        if (code >= 1) {
            if (y->AnneeScolaire == 2000 + code)
                ReserveFrais(ligne, y, 0, id, false);
            else if (y1 && y1->AnneeScolaire == 2000 + code)
                ReserveFrais(ligne, y1, 0, id, true);
        }
    }
};

// Deletes the older of identical bank payments of `table` for the year: a
// row goes when a row of the same key has a higher identifier. The year's
// bank payments are read once and grouped here: a server's plan for a
// self-join or a grouped subquery, made on the statistics of a table that
// was nearly empty, ran for minutes on a few thousand rows. A NULL in the
// key matches nothing, as an equality would.
int SupprimeDoublons(const QString &table, const QString &personne, const QString &autre, bool avecFrais,
                     int annee)
{
    // The identifier column is the table's name plus _ID. Table and column names go into the SQL
    // text itself, as names cannot be bound like values.
    const QString cle = table + QStringLiteral("_ID");
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    QString sql =
        QStringLiteral("select ") + cle + QStringLiteral(", ") + personne +
        QStringLiteral(", MONTANT, EXTRAIT_ID, TYPE_PAIEMENT, DATE_PAIEMENT") +
        (avecFrais ? QStringLiteral(", coalesce(FRAIS_ID, 0)") : QString()) + QStringLiteral(" from ") +
        table +
        QStringLiteral(" where ANNEE_SCOLAIRE = :iAnnee and EXTRAIT_ID <> 0 and coalesce(PARENT_PAIEMENT_ID, "
                       "0) = 0 and coalesce(FLG_REPORT_QUIO, 0) <> 1");
    // Only fee payments are filtered on REPORT_ID and compared on their fee. A missing fee reads
    // as 0, so two payments without a fee can still be duplicates of each other.
    if (avecFrais)
        sql += QStringLiteral(" and coalesce(REPORT_ID, 0) = 0");
    // `autre` is the other person column. Requiring 0 there keeps pupil rows and staff rows apart
    // when one table is cleaned for each in turn.
    if (!autre.isEmpty())
        sql += QStringLiteral(" and ") + autre + QStringLiteral(" = 0");
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // Columns 1 to 5, and 6 for the fee, make up the key; column 0 is the row's identifier and
    // stays out of it.
    const int colonnes = avecFrais ? 7 : 6;
    QHash<QString, QList<int>> groupes;
    for (; !q.Eof(); q.Next()) {
        bool nul = false;
        for (int c = 1; c < colonnes; ++c)
            nul = nul || q.Fields(c).IsNull();
        if (nul)
            continue;
        // The separator keeps neighbouring values from running together: 1 and 23 would otherwise
        // read like 12 and 3. The date counts down to the millisecond.
        const QString k = QString::number(q.Fields(1).AsInteger()) + QLatin1Char('|') +
                          QString::number(q.Fields(2).AsCurrency().Raw()) + QLatin1Char('|') +
                          QString::number(q.Fields(3).AsInteger()) + QLatin1Char('|') +
                          QString::number(q.Fields(4).AsInteger()) + QLatin1Char('|') +
                          q.Fields(5).AsDateTime().ToDateTime().toString(Qt::ISODateWithMs) +
                          QLatin1Char('|') +
                          (avecFrais ? QString::number(q.Fields(6).AsInteger()) : QString());
        groupes[k].append(q.Fields(0).AsInteger());
    }
    QList<int> anciens;
    for (const QList<int> &ids : std::as_const(groupes)) {
        if (ids.size() < 2)
            continue;
        // The highest identifier stays: of 10, 12 and 15 under one key, 10 and 12 are deleted.
        const int dernier = *std::max_element(ids.cbegin(), ids.cend());
        for (int id : ids)
            if (id != dernier)
                anciens << id;
    }
    if (anciens.isEmpty())
        return 0;
    static const TListeEntiersSql places(QStringLiteral("d"), 500);
    int supprimes = 0;
    TQuery d(DataModule1->DBItm);
    d.SetRequestLive(false);
    d.SQL().Add(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + cle +
                QStringLiteral(" in (") + places.Places() + QLatin1Char(')'));
    // The identifiers go in slices, as one statement holds a fixed number of places: with 500
    // places, 1200 identifiers are deleted as 500, 500 and 200.
    for (qsizetype debut = 0; debut < anciens.size(); debut += places.Taille()) {
        const qsizetype n = std::min<qsizetype>(places.Taille(), anciens.size() - debut);
        places.Lie(d, n, [&](qsizetype i) { return anciens[debut + i]; });
        d.ExecSQL();
        supprimes += d.RowsAffected();
    }
    return supprimes;
}

} // namespace

namespace {
// A counter and not a flag, because these scopes may nest: only the end of the outermost one
// brings it back to 0 and forgets the stored time.
int g_sauvegardesDifferees = 0;
std::optional<TDateTime> g_maintenantDiffere;
} // namespace

TSauvegardeDifferee::TSauvegardeDifferee()
{
    ++g_sauvegardesDifferees;
}
TSauvegardeDifferee::~TSauvegardeDifferee()
{
    if (--g_sauvegardesDifferees == 0)
        g_maintenantDiffere.reset();
}
bool TSauvegardeDifferee::Active()
{
    return g_sauvegardesDifferees > 0;
}
// Inside a scope the server is asked once, at the first call, and that time then serves until the
// outermost scope ends. Outside, each call asks again.
TDateTime TSauvegardeDifferee::Maintenant()
{
    if (!Active())
        return DataModule1->GetServerDateTime();
    if (!g_maintenantDiffere)
        g_maintenantDiffere = DataModule1->GetServerDateTime();
    return *g_maintenantDiffere;
}

QString LibelleEtatMouvement(TEtatMouvement etat)
{
    switch (etat) {
    case TEtatMouvement::Comptabilise:
        return QStringLiteral("Mouvement comptabilisé");
    case TEtatMouvement::Inconnu:
        return QStringLiteral("Mouvement inconnu");
    case TEtatMouvement::AnneeAnterieure:
        return QStringLiteral("Mouvement attribué à l'année antérieure");
    case TEtatMouvement::AnneeSuivante:
        return QStringLiteral("Mouvement attribué à l'année suivante");
    case TEtatMouvement::Ignore:
        return QStringLiteral("Mouvement ignoré");
    case TEtatMouvement::Nouveau:
        // A row not yet treated has no label and gets an empty string.
        break;
    }
    return QString();
}

// The leading empty string puts a blank line before the two counts, which are given even when they
// are 0.
QStringList TResultatReservation::Messages() const
{
    // French takes the singular for 0 and 1.
    return {QString(),
            QString::number(Comptabilises) +
                ChooseSingularPlural(Comptabilises, QStringLiteral(" mouvement a été comptabilisé."),
                                     QStringLiteral(" mouvements ont été comptabilisés.")),
            QString::number(Inconnus) + ChooseSingularPlural(Inconnus, QStringLiteral(" mouvement est inconnu."),
                                                             QStringLiteral(" mouvements sont inconnus."))};
}

namespace {

// Number of TPaiementsExtraitsRelus objects alive. Actif() tests only whether it is above 0, so
// nested scopes work.
int g_paiementsRelus = 0;

// The payment tables of the bank lines: the fees', and the meals' and the
// childcare's where their module is installed (childcare when on).
struct TTableExtraits
{
    const char *table;
    bool personnel; // carries PERSONNEL_ID
    // The number ModulesPayantExtrait hands out: 1 for fees, 2 for meals, 3 for childcare.
    int module;
};
// The order counts for PaiementsDesExtraits: a pupil found in a later table replaces one found in
// an earlier table.
QList<TTableExtraits> TablesExtraits()
{
    QList<TTableExtraits> tables{{"FRAIS_PAIEMENT", false, 1}};
    if (PaiementsModule(TModulePaiement::Repas))
        tables.append({"REPAS_PAIEMENT", true, 2});
    if (IPaiementsModule *m = PaiementsModule(TModulePaiement::Garderie); m && m->Actif())
        tables.append({"GARDERIE_PAIEMENT", false, 3});
    return tables;
}

// The lines of the rows that a payment carries now; lines in `exclues` (just
// stored in the same transaction) cannot be.
QSet<int> LignesLiees(const QList<TLigneImport> &lignes, const QSet<const TExtrait *> &exclues = {})
{
    // Several rows may share one line; `vus` has it asked for only once.
    QList<int> ids;
    QSet<int> vus;
    for (const TLigneImport &l : lignes)
        if (l.Movement && l.Movement->Id > 0 && !exclues.contains(l.Movement) &&
            !vus.contains(l.Movement->Id)) {
            vus.insert(l.Movement->Id);
            ids << l.Movement->Id;
        }
    const QHash<int, TPersonneExtrait> payees = PaiementsDesExtraits(ids);
    return QSet<int>(payees.keyBegin(), payees.keyEnd());
}

// The pass behind both BookMovements and SaveAndBookMovements. `lies` must hold the lines already
// paid, or they would be booked a second time; rows whose line is in `ecartees` are left as they
// are.
TResultatReservation BookMovementsSuivi(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                        const std::function<void()> &progress, int *ligneEnCours,
                                        const QSet<int> &lies, const QSet<const TExtrait *> &ecartees)
{
    TResultatReservation resultat;
    TPasseReservation passe(annees, resultat, lies);
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        TLigneImport &ligne = lignes[i];
        // An identifier of 0 or less means a line not stored yet, and a payment points to its line
        // by that identifier.
        if (!ligne.Movement || ligne.Movement->Id <= 0 || ecartees.contains(ligne.Movement))
            continue;
        // Written before the row is tried, so that after an exception the caller still knows which
        // row it was on.
        if (ligneEnCours)
            *ligneEnCours = static_cast<int>(i);
        if (passe.Traite(ligne) && progress)
            progress();
    }
    return resultat;
}

// The rows of a line another workstation stored show what it made of it.
void MontreLignesEcartees(QList<TLigneImport> &lignes, const QSet<const TExtrait *> &ecartees)
{
    QList<int> ids;
    for (const TLigneImport &l : lignes)
        if (l.Movement && ecartees.contains(l.Movement))
            ids << l.Movement->Id;
    if (ids.isEmpty())
        return;
    const QHash<int, TPersonneExtrait> payees = PaiementsDesExtraits(ids);
    for (TLigneImport &l : lignes) {
        if (!l.Movement || !ecartees.contains(l.Movement))
            continue;
        const auto it = payees.constFind(l.Movement->Id);
        // A payment found means the other workstation booked the line; none means it only stored
        // it. The counters of the pass are not touched.
        l.Etat = it == payees.cend() ? TEtatMouvement::Inconnu : TEtatMouvement::Comptabilise;
        l.EleveId = it == payees.cend() ? 0 : it->EleveId;
        // A pupil comes before a staff member, so the row does not name both.
        l.PersonnelId = it == payees.cend() || it->EleveId > 0 ? 0 : it->PersonnelId;
        l.Personne.clear();
    }
}

struct TEcartees
{
    QSet<const TExtrait *> lignes; // stored by another workstation, in this year
    int dejaMemorisees = 0;
    int identiques = 0;
};

// Under the lock: the new lines of Y another workstation stored since they
// were read, or that repeat one of the file, are not stored. A line stored
// by the other workstation becomes that row (its identifier, nothing to
// write); one it stored in another year, or a repeat, leaves Y's list and
// its rows follow.
TEcartees EcarteLignesConnues(TExtraits &extraits, QList<TLigneImport> &rangees)
{
    TEcartees e;
    // The new lines are copied to a list of their own, because Retire takes lines out of
    // `extraits` during the second loop and would shift its indexes.
    QList<TExtrait *> nouvelles;
    for (int i = 0; i < extraits.Count(); ++i)
        if (extraits.GetItem(i)->State == osNew)
            nouvelles << extraits.GetItem(i);
    if (nouvelles.isEmpty())
        return e;
    QList<TIdentiteExtrait> identites;
    identites.reserve(nouvelles.size());
    for (const TExtrait *l : std::as_const(nouvelles))
        identites << IdentiteExtrait(*l);
    // Both answers run parallel to `nouvelles`: the same index stands for the same line, and a
    // value in `doublons` is itself an index into it, negative when the line repeats nothing.
    const QList<TLigneDejaStockee> stockees = LignesDejaStockees(identites);
    const QList<int> doublons = DoublonsDuLot(identites);
    QHash<const TExtrait *, TExtrait *> remplacees;
    QHash<const TExtrait *, int> ailleurs; // line -> its year
    for (qsizetype i = 0; i < nouvelles.size(); ++i) {
        TExtrait *l = nouvelles[i];
        // Tested before the repeats, so a line that is both counts once, as already stored.
        if (stockees[i].Id > 0) {
            ++e.dejaMemorisees;
            l->Id = stockees[i].Id;
            // No longer osNew, the line is left out when SaveAndBookMovements gathers the new
            // ones.
            l->State = osNoChange;
            if (stockees[i].AnneeScolaire == extraits.AnneeScolaire) {
                e.lignes.insert(l);
            } else {
                ailleurs.insert(l, stockees[i].AnneeScolaire);
                extraits.Retire(l);
            }
        } else if (doublons[i] >= 0) {
            ++e.identiques;
            remplacees.insert(l, nouvelles[doublons[i]]);
            extraits.Retire(l);
        }
    }
    for (TLigneImport &r : rangees) {
        // The redirection comes first: a row put on the first copy of its line is then also
        // checked for a line stored in another year.
        if (TExtrait *premiere = remplacees.value(r.Movement))
            r.Movement = premiere;
        if (const auto it = ailleurs.constFind(r.Movement); it != ailleurs.cend()) {
            // In the list of 2024, a line stored in 2023 shows as the earlier year and one stored
            // in 2025 as the next.
            r.Etat = *it < extraits.AnneeScolaire ? TEtatMouvement::AnneeAnterieure
                                                  : TEtatMouvement::AnneeSuivante;
            r.Movement = nullptr;
        }
    }
    return e;
}

} // namespace

TPaiementsExtraitsRelus::TPaiementsExtraitsRelus()
{
    ++g_paiementsRelus;
}
TPaiementsExtraitsRelus::~TPaiementsExtraitsRelus()
{
    --g_paiementsRelus;
}
bool TPaiementsExtraitsRelus::Actif()
{
    return g_paiementsRelus > 0;
}

// Gives the person named by the payments of each line; an unpaid line has no entry. With `annee`
// at 0 the payments of all years count.
QHash<int, TPersonneExtrait> PaiementsDesExtraits(const QList<int> &extraitIds, int annee)
{
    QHash<int, TPersonneExtrait> payes;
    if (extraitIds.isEmpty())
        return payes;
    static const TListeEntiersSql places(QStringLiteral("e"), 500);
    for (const TTableExtraits &t : TablesExtraits()) {
        const QString table = QLatin1String(t.table);
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT EXTRAIT_ID, ELEVE_ID, ") +
                    (t.personnel ? QStringLiteral("PERSONNEL_ID") : QStringLiteral("0")) +
                    QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE EXTRAIT_ID IN (") +
                    places.Places() +
                    (annee != 0 ? QStringLiteral(") AND ANNEE_SCOLAIRE = :iAnnee") : QStringLiteral(")")) +
                    QStringLiteral(" ORDER BY ") + table + QStringLiteral("_ID"));
        if (annee != 0)
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        for (qsizetype debut = 0; debut < extraitIds.size(); debut += places.Taille()) {
            const qsizetype n = std::min<qsizetype>(places.Taille(), extraitIds.size() - debut);
            // One query serves all the slices: it is closed before new values are bound, then
            // opened again.
            q.Close();
            places.Lie(q, n, [&](qsizetype i) { return extraitIds[debut + i]; });
            q.Open();
            for (; !q.Eof(); q.Next()) {
                // The entry is created even when the payment names nobody, so the mere presence of
                // a key means that the line is paid. LignesLiees relies on this.
                TPersonneExtrait &p = payes[q.Fields(0).AsInteger()];
                const int eleve = q.Fields(1).IsNull() ? 0 : q.Fields(1).AsInteger();
                const int personnel = q.Fields(2).IsNull() ? 0 : q.Fields(2).AsInteger();
                // Rows come in the order of their identifiers, so the latest pupil wins and wipes
                // any staff member, who is kept only while no pupil is known. Staff member 7
                // followed by pupil 42 gives {42, 0}.
                if (eleve > 0)
                    p = {eleve, 0};
                else if (personnel > 0 && p.EleveId == 0)
                    p.PersonnelId = personnel;
            }
        }
    }
    return payes;
}

QList<int> ModulesPayantExtrait(int extraitId, int annee)
{
    QList<int> modules;
    for (const TTableExtraits &t : TablesExtraits())
        if (ExtraitPayeDansTable(QLatin1String(t.table), extraitId, annee))
            modules << t.module;
    return modules;
}

// Looks at one year only: a payment of the same line in another year does not count.
bool ExtraitPayeDansTable(const QString &table, int extraitId, int annee)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                QStringLiteral(" WHERE EXTRAIT_ID = :iExtrait AND ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extraitId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

QString MessageExtraitDejaComptabilise()
{
    return QStringLiteral("Ce mouvement bancaire vient d'être comptabilisé par un autre poste : rien n'a été "
                          "enregistré. La liste a été relue.");
}

QString MessageDejaMemorises(int nombre)
{
    return ChooseSingularPlural(nombre, QStringLiteral("%1 mouvement avait déjà été mémorisé par un autre poste."),
                                QStringLiteral("%1 mouvements avaient déjà été mémorisés par un autre poste."))
        .arg(nombre);
}

// The booking's own counts come first, even at 0; the other messages appear only when there is
// something to tell.
QStringList TResultatMemorisation::Messages() const
{
    QStringList lignes = Reservation.Messages();
    if (DejaMemorises > 0)
        lignes << MessageDejaMemorises(DejaMemorises);
    if (Identiques > 0)
        lignes << ChooseSingularPlural(Identiques,
                                       QStringLiteral("%1 mouvement figurait deux fois dans le fichier : il n'a "
                                                      "été mémorisé qu'une fois."),
                                       QStringLiteral("%1 mouvements figuraient deux fois dans le fichier : ils "
                                                      "n'ont été mémorisés qu'une fois."))
                      .arg(Identiques);
    if (DoublonsSupprimes > 0)
        lignes << ChooseSingularPlural(DoublonsSupprimes, QStringLiteral("%1 paiement en double supprimé"),
                                       QStringLiteral("%1 paiements en double supprimés"))
                      .arg(DoublonsSupprimes);
    return lignes;
}

// Books lines that are already stored. It opens no transaction and does not save the payment
// collections itself; the paid lines are read once, just before the pass.
TResultatReservation BookMovements(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                   const std::function<void()> &progress)
{
    return BookMovementsSuivi(annees, lignes, progress, nullptr, LignesLiees(lignes), {});
}

// A table the user may not write, or whose role he lacks, is passed over without an error and adds
// nothing to the count.
int RemoveDuplicatePayments(TEcole &ecole)
{
    int supprimes = 0;
    const int y = ecole.AnneeScolaire;
    if (PeutEcrire(kDroitPaiementsFrais) && DroitFraisReservation())
        supprimes += SupprimeDoublons(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("ELEVE_ID"), QString(),
                                      true, y);
    const TDroitEcriture droitRepas{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};
    int repas = 0;
    // The meal table is the meal module's: cleaned only where it is installed.
    if (PaiementsModule(TModulePaiement::Repas) && PeutEcrire(droitRepas) && DroitRepasReservation()) {
        // The meal table names staff and pupils in two columns, hence two passes: staff rows where
        // ELEVE_ID is 0, then pupil rows where PERSONNEL_ID is 0.
        repas += SupprimeDoublons(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("PERSONNEL_ID"),
                                  QStringLiteral("ELEVE_ID"), false, y);
        repas += SupprimeDoublons(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ELEVE_ID"),
                                  QStringLiteral("PERSONNEL_ID"), false, y);
    }
    supprimes += repas;
    // The rows were deleted directly in the tables, so payments loaded earlier may no longer match
    // them and are let go.
    ecole.ReleasePaiementsFrais();
    if (repas > 0)
        if (IPaiementsModule *m = PaiementsModule(TModulePaiement::Repas))
            m->Oublie(ecole);
    return supprimes;
}

TResultatMemorisation SaveAndBookMovements(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                           const std::function<void()> &progress)
{
    TResultatMemorisation resultat;
    // Copied before anything changes: the steps below rewrite the rows and clear some of their
    // Movement pointers, and a failure puts the list back.
    const QList<TLigneImport> avant = lignes;
    int enCours = -1;
    try {
        // The lock first: what is read below is what the other workstations
        // committed, and nothing changes it before this commit.
        TTransactionArgent transaction;
        // The collections are handed to the transaction before the first step that changes them:
        // the bank lines, then the payments of each year present.
        transaction.Track(*annees.Extraits);
        for (TEcole *annee : {annees.Annee, annees.Precedente, annees.Suivante}) {
            if (!annee)
                continue;
            transaction.Track(*annee->GetPaiementsEleves());
            if (IPaiementsModule *m = PaiementsModule(TModulePaiement::Repas))
                transaction.Track(*m->Paiements(*annee));
            if (IPaiementsModule *m = PaiementsModule(TModulePaiement::Garderie); m && m->Actif())
                transaction.Track(*m->Paiements(*annee));
        }
        // Must come before Save, or lines that another workstation stored and repeats within the
        // file would be inserted again.
        const TEcartees ecartees = EcarteLignesConnues(*annees.Extraits, lignes);
        resultat.DejaMemorises = ecartees.dejaMemorisees;
        resultat.Identiques = ecartees.identiques;
        // Gathered before Save, while osNew still marks the lines about to be stored.
        QSet<const TExtrait *> nouvelles;
        for (int i = 0; i < annees.Extraits->Count(); ++i)
            if (annees.Extraits->GetItem(i)->State == osNew)
                nouvelles.insert(annees.Extraits->GetItem(i));
        resultat.Nouvelles = int(nouvelles.size());
        // The lines stored before: another workstation may have booked them.
        const QSet<int> lies = LignesLiees(lignes, nouvelles + ecartees.lignes);
        // The lines are stored before the booking, because the pass skips a line without an
        // identifier.
        if (!annees.Extraits->Save())
            throw Exception(QStringLiteral("Les mouvements n'ont pas pu être enregistrés."));
        {
            // Both scopes cover the booking pass alone and end with this block, before the payment
            // collections are saved.
            TSauvegardeDifferee differee;
            TPaiementsExtraitsRelus relus;
            resultat.Reservation =
                BookMovementsSuivi(annees, lignes, progress, &enCours, lies, ecartees.lignes);
        }
        // From here on a failure belongs to no single row, so the message must not give a row
        // number.
        enCours = -1;
        MontreLignesEcartees(lignes, ecartees.lignes);
        // The pass may have booked in any of the three years, so each one present is saved.
        for (TEcole *annee : {annees.Annee, annees.Precedente, annees.Suivante})
            if (annee && !annee->GetPaiementsEleves()->Save())
                throw Exception(QStringLiteral("Les paiements n'ont pas pu être enregistrés."));
        // Placed after the saves, so that payments just written are compared too, and before the
        // commit, so that the deletions stand or fall with them.
        resultat.DoublonsSupprimes = RemoveDuplicatePayments(*annees.Annee);
        transaction.Commit();
    } catch (const Exception &e) {
        lignes = avant;
        // The lock's wait and another workstation's refusal say already that
        // nothing was written.
        if (const auto *d = dynamic_cast<const EDatabaseError *>(&e);
            d && (d->Kind() == DbErrorKind::Busy || d->Kind() == DbErrorKind::RowChanged))
            throw;
        // Index 4 is shown as movement 5. The position counts all rows of the list, including
        // those the pass skipped.
        if (enCours >= 0)
            throw Exception(
                QStringLiteral("Mémorisation annulée, rien n'a été enregistré : erreur au mouvement %1 : %2")
                    .arg(enCours + 1)
                    .arg(e.Message()));
        throw Exception(QStringLiteral("Mémorisation annulée, rien n'a été enregistré : ") + e.Message());
    }
    return resultat;
}
