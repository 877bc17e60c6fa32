#include "fees/ReservationsBancaires.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSet>
#include <optional>

namespace {

constexpr int kCodeGarderie = 5000;
constexpr int kCodeRepas = 99;
constexpr int kCodeRepasOrganisme = 98;
constexpr int kCodeRepasPersonnel = 90;
constexpr int kCodeFraisSansFrais = 20000;
constexpr int kDecalageAnneeFrais = 18000;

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

bool AFraisReservation(TEcole *ecole, int fraisId, int eleveId)
{
    if (!ecole || fraisId <= 0)
        return false;
    return ecole->GetFraisEleves()->HasFee(fraisId, eleveId, *ecole->GetAllFrais()) ||
           ecole->GetFraisItemsEleves()->HasItems(fraisId, eleveId);
}

// The lines a year's payments carry: fee payments gathered once per pass
// (a walk of the year's payments per line would grow with the square of the
// file), the other modules asked line by line.
class TLignesLiees
{
public:
    explicit TLignesLiees(TEcole *ecole) : m_ecole(ecole)
    {
        if (!ecole)
            return;
        TPaiementsEleves *paiements = ecole->GetPaiementsEleves();
        for (int i = 0; i < paiements->Count(); ++i)
            if (paiements->GetItem(i)->EXTRAIT_ID != 0)
                m_frais.insert(paiements->GetItem(i)->EXTRAIT_ID);
    }
    bool Contient(int extraitId) const
    {
        if (!m_ecole)
            return false;
        if (m_frais.contains(extraitId))
            return true;
        for (TModulePaiement module : {TModulePaiement::Repas, TModulePaiement::Garderie}) {
            IPaiementsModule *m = PaiementsModule(module);
            if (m && m->Actif() && m->TrouveParExtrait(*m_ecole, extraitId).Id != 0)
                return true;
        }
        return false;
    }

private:
    TEcole *m_ecole;
    QSet<int> m_frais;
};

auto NomEleveReservation(const TEleve *eleve) -> QString
{
    return eleve->NOM + QLatin1Char(' ') + eleve->PRENOM;
}

class TPasseReservation
{
public:
    TPasseReservation(const TAnneesReservation &annees, TResultatReservation &resultat)
        : a(annees), r(resultat), liesAnnee(annees.Annee), liesPrecedente(annees.Precedente)
    {
    }

    // False when the row was skipped or refused (the bar does not move).
    bool Traite(TLigneImport &ligne)
    {
        TExtrait *m = ligne.Movement;
        if (liesAnnee.Contient(m->Id) || liesPrecedente.Contient(m->Id))
            return false;
        const QString chiffres = ExtractReference(m->COMMUNICATION);
        if (chiffres.isEmpty() || !IsDigits(chiffres)) {
            Inconnu(ligne);
            return true;
        }
        const TReferenceStructuree ref = SplitReference(chiffres);
        const int code = ref.Code;
        const int id = ref.PersonneId;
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
    TLignesLiees liesAnnee, liesPrecedente;

    bool Refuse(int code, int id) const
    {
        if (code == kCodeGarderie)
            return !DroitGarderieReservation();
        if (code == kCodeRepas || code == kCodeRepasOrganisme || code == kCodeRepasPersonnel)
            return !DroitRepasReservation();
        if (code >= kCodeFraisSansFrais || code < kCodeRepasPersonnel)
            return !DroitFraisReservation();
        if (AFraisReservation(a.Annee, code, id) || AFraisReservation(a.Precedente, code, id))
            return !DroitFraisReservation();
        return false;
    }

    void Inconnu(TLigneImport &ligne)
    {
        ligne.Etat = TEtatMouvement::Inconnu;
        ++r.Inconnus;
    }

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

    static bool FraisEcrit(TEcole &annee, int extraitId)
    {
        return annee.GetPaiementsEleves()->ExistsForExtrait(extraitId);
    }

    // Fee payment in `annee`, the row shown; false when nothing was written.
    bool ReserveFrais(TLigneImport &ligne, TEcole *annee, int fraisId, int id, bool deplace)
    {
        TEleve *eleve = annee ? annee->GetEleveById(id) : nullptr;
        if (!eleve)
            return false;
        annee->EnregistrePaiementFraisExtrait(fraisId, id, *ligne.Movement);
        if (!FraisEcrit(*annee, ligne.Movement->Id))
            return false;
        if (deplace) {
            Deplace(ligne, *annee);
            Montre(ligne, eleve, TEtatMouvement::AnneeAnterieure);
        } else {
            Montre(ligne, eleve, TEtatMouvement::Comptabilise);
        }
        return true;
    }

    bool ReserveAutre(TModulePaiement module, TLigneImport &ligne, TEcole *annee, int id, unsigned flags)
    {
        IPaiementsModule *m = PaiementsModule(module);
        if (!annee || !m || !m->Actif())
            return false;
        return m->ReserveExtrait(*annee, id, *ligne.Movement, flags);
    }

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
            for (auto [annee, etat] :
                 {std::pair{y, TEtatMouvement::Comptabilise}, std::pair{y1, TEtatMouvement::AnneeAnterieure},
                  std::pair{y2, TEtatMouvement::AnneeSuivante}}) {
                TEleve *eleve = annee ? annee->GetEleveById(id) : nullptr;
                if (!eleve)
                    continue;
                if (!ReserveAutre(TModulePaiement::Repas, ligne, annee, id, kReservationEleve))
                    break;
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
            if (!ReserveFrais(ligne, y, 0, id, false) &&
                !(y1 && !y->GetEleveById(id) && ReserveFrais(ligne, y1, 0, id, true)))
                Inconnu(ligne);
            return;
        }
        if (code > kCodeFraisSansFrais) {
            const int annee = code - kDecalageAnneeFrais;
            if (annee == y->AnneeScolaire)
                ReserveFrais(ligne, y, 0, id, false);
            else if (y1 && annee == y1->AnneeScolaire)
                ReserveFrais(ligne, y1, 0, id, true);
            return;
        }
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
        if (code >= kCodeRepasPersonnel) {
            Inconnu(ligne);
            return;
        }
        if (code >= 1) {
            if (y->AnneeScolaire == 2000 + code)
                ReserveFrais(ligne, y, 0, id, false);
            else if (y1 && y1->AnneeScolaire == 2000 + code)
                ReserveFrais(ligne, y1, 0, id, true);
        }
    }
};

// Deletes the older of identical bank payments of `table` for the year: a
// row goes when a row of the same key has a higher identifier. The key's
// groups are made once (a self-join of the year's rows grew with the square
// of their number); a NULL in the key matches nothing, as an equality would.
int SupprimeDoublons(const QString &table, const QString &personne, const QString &autre, bool avecFrais,
                     int annee)
{
    const QString cle = table + QStringLiteral("_ID");
    // What every row compared must satisfy, `alias` its table's prefix.
    auto conditions = [&](const QString &alias) -> QString {
        QString c = QStringLiteral(" and ") + alias + QStringLiteral("ANNEE_SCOLAIRE = :iAnnee and ") +
                    alias + QStringLiteral("EXTRAIT_ID <> 0 and coalesce(") + alias +
                    QStringLiteral("PARENT_PAIEMENT_ID, 0) = 0 and coalesce(") + alias +
                    QStringLiteral("FLG_REPORT_QUIO, 0) <> 1");
        if (avecFrais)
            c += QStringLiteral(" and coalesce(") + alias + QStringLiteral("REPORT_ID, 0) = 0");
        if (!autre.isEmpty())
            c += QStringLiteral(" and ") + alias + autre + QStringLiteral(" = 0");
        return c;
    };
    const QString frais = avecFrais ? QStringLiteral(", coalesce(FRAIS_ID, 0)") : QString();
    const QString colonnes = personne + QStringLiteral(", MONTANT, EXTRAIT_ID, TYPE_PAIEMENT, DATE_PAIEMENT");
    QString sql =
        QStringLiteral("delete from ") + table + QStringLiteral(" where ") + cle +
        QStringLiteral(" in (select t1.") + cle + QStringLiteral(" from ") + table +
        QStringLiteral(" t1, (select ") + colonnes + frais +
        (avecFrais ? QStringLiteral(" as FRAIS") : QString()) + QStringLiteral(", max(") + cle +
        QStringLiteral(") as DERNIER from ") + table + QStringLiteral(" where 1 = 1") +
        conditions(QString()) + QStringLiteral(" group by ") + colonnes + frais +
        QStringLiteral(" having count(*) > 1) g where t1.") + cle + QStringLiteral(" < g.DERNIER") +
        conditions(QStringLiteral("t1.")) + QStringLiteral(" and t1.") + personne + QStringLiteral(" = g.") +
        personne +
        QStringLiteral(" and t1.MONTANT = g.MONTANT and t1.EXTRAIT_ID = g.EXTRAIT_ID"
                       " and t1.TYPE_PAIEMENT = g.TYPE_PAIEMENT and t1.DATE_PAIEMENT = g.DATE_PAIEMENT");
    if (avecFrais)
        sql += QStringLiteral(" and coalesce(t1.FRAIS_ID, 0) = g.FRAIS");
    sql += QStringLiteral(")");
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ExecSQL();
    return q.RowsAffected();
}

} // namespace

namespace {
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
        break;
    }
    return QString();
}

QStringList TResultatReservation::Messages() const
{
    return {QString(), QString::number(Comptabilises) + QStringLiteral(" mouvements ont été comptabilisés."),
            QString::number(Inconnus) + QStringLiteral(" mouvements sont inconnus.")};
}

static TResultatReservation BookMovementsSuivi(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                               const std::function<void()> &progress, int *ligneEnCours)
{
    TResultatReservation resultat;
    TPasseReservation passe(annees, resultat);
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        TLigneImport &ligne = lignes[i];
        if (!ligne.Movement || ligne.Movement->Id <= 0)
            continue;
        if (ligneEnCours)
            *ligneEnCours = static_cast<int>(i);
        if (passe.Traite(ligne) && progress)
            progress();
    }
    return resultat;
}

TResultatReservation BookMovements(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                   const std::function<void()> &progress)
{
    return BookMovementsSuivi(annees, lignes, progress, nullptr);
}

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
        repas += SupprimeDoublons(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("PERSONNEL_ID"),
                                  QStringLiteral("ELEVE_ID"), false, y);
        repas += SupprimeDoublons(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ELEVE_ID"),
                                  QStringLiteral("PERSONNEL_ID"), false, y);
    }
    supprimes += repas;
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
    const QList<TLigneImport> avant = lignes;
    int enCours = -1;
    try {
        TSaveTransaction transaction;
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
        for (int i = 0; i < annees.Extraits->Count(); ++i)
            if (annees.Extraits->GetItem(i)->State == osNew)
                ++resultat.Nouvelles;
        if (!annees.Extraits->Save())
            throw Exception(QStringLiteral("Les mouvements n'ont pas pu être enregistrés."));
        {
            TSauvegardeDifferee differee;
            resultat.Reservation = BookMovementsSuivi(annees, lignes, progress, &enCours);
        }
        enCours = -1;
        for (TEcole *annee : {annees.Annee, annees.Precedente, annees.Suivante})
            if (annee && !annee->GetPaiementsEleves()->Save())
                throw Exception(QStringLiteral("Les paiements n'ont pas pu être enregistrés."));
        resultat.DoublonsSupprimes = RemoveDuplicatePayments(*annees.Annee);
        transaction.Commit();
    } catch (const Exception &e) {
        lignes = avant;
        if (enCours >= 0)
            throw Exception(
                QStringLiteral("Mémorisation annulée, rien n'a été enregistré : erreur au mouvement %1 : %2")
                    .arg(enCours + 1)
                    .arg(e.Message()));
        throw Exception(QStringLiteral("Mémorisation annulée, rien n'a été enregistré : ") + e.Message());
    }
    return resultat;
}
