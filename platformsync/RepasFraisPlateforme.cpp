/*
 * Builds three uploads for the platform: the meal catalogue, the history of meals, and each
 * pupil's fee payments. Every upload pairs a writer, which turns the school's collections into
 * records of a platform file, with a sender, which passes that writer as a callback to the
 * engine's EnvoieTable together with the step's description. The writers receive the file, the
 * school and an optional progress callback, so they can run without the engine. The meal history
 * also reads the database directly, because deleted meals come from their own table, and it
 * depends on the SYNCH_RPS setting for its starting point.
 */
#include "platformsync/RepasFraisPlateforme.h"

#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "fees/SoldesFrais.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <cmath>

namespace {

// One name serves three purposes: "type_repas" becomes the option, the table and, with the suffix
// added, the file "type_repas.xml". Changing the option therefore renames all three.
TEtapeEnvoi RfpEtape(int module, const char *option, int code, const QString &texteEnvoi)
{
    TEtapeEnvoi e;
    e.Module = module;
    e.Option = QString::fromLatin1(option);
    e.Fichier = e.Option + QStringLiteral(".xml");
    e.Table = e.Option;
    e.CodeErreur = code;
    e.TestAnnee = false;
    e.TestVersion = true;
    e.TexteEnvoi = texteEnvoi;
    return e;
}

// The callback keeps a reference to the engine, not a copy, so it must not outlive it. The senders
// create it inside the writer callback and use it for that one call.
TProgressionRepas RfpProgression(TFrmSynchronisationAutomatique &moteur)
{
    return [&moteur](int position, int maximum, const QString &detail, const QString &titre) {
        moteur.Progresse(position, maximum, detail, titre);
    };
}

// Calling an empty std::function throws, and the writers default to an empty one, so the test is
// what lets them run without a progress display.
void RfpAvance(const TProgressionRepas &p, int position, int maximum, const QString &detail = {},
               const QString &titre = {})
{
    if (p)
        p(position, maximum, detail, titre);
}

// Whole seconds: the window's bounds are compared to the second, never
// through the fractions of a day.
qint64 RfpSecondes(TDateTime t)
{
    // A second is 1/86400 of a day and has no exact binary form, so two equal moments computed
    // differently may differ in their last bits. Rounding to whole seconds makes them equal again:
    // 2.5 days gives 216000.
    return std::llround(t.Value() * 86400.0);
}

// The second is added on the calendar value rather than as a fraction of a day, so 23:59:59
// becomes exactly midnight of the next day.
TDateTime RfpPlusUneSeconde(TDateTime t)
{
    return TDateTime::FromDateTime(t.ToDateTime().addSecs(1));
}

} // namespace

// Obsolete types are skipped but still counted in the maximum. With 10 types of which 3 are
// obsolete, the last progress report is 7 out of 10.
QString EcritTypesRepas(TFichierPlateforme &f, TEcole &ecole, const TProgressionRepas &progression)
{
    TTypesRepas *types = ecole.GetTypesRepas();
    const QString titre = QStringLiteral("Création de la liste des types repas");
    const int maximum = types->Count();
    int ecrits = 0;
    for (int i = 0; i < types->Count(); ++i) {
        const TTypeRepas *t = types->GetItem(i);
        if (!t || t->FLG_OBSOLETE)
            continue;
        f.DebutEnregistrement();
        f.Entier("id_repas", t->Id);
        f.Texte("libelle", t->LIBELLE);
        f.Montant("montant", t->MONTANT);
        f.Entier("type_repas", t->TYPE_REPAS);
        f.Entier("type_supplement", t->TYPE_SUPPLEMENT);
        f.Drapeau("flg_interne", t->FLG_INTERNE);
        f.Drapeau("flg_externe", t->FLG_EXTERNE);
        f.Drapeau("flg_facturer", t->FLG_FACTURER);
        f.Drapeau("flg_personnel", t->FLG_PERSONNEL);
        f.Montant("tarif_1", t->TARIF_1);
        f.Montant("tarif_2", t->TARIF_2);
        f.Montant("tarif_3", t->TARIF_3);
        f.Montant("tarif_4", t->TARIF_4);
        f.Drapeau("flg_reservation", t->FLG_RESERVATION);
        f.Drapeau("flg_reservation_f", t->FLG_REPAS_CLASSE);
        f.Entier("jour_exclusif", t->JOUR_EXCLUSIF);
        f.Texte("statut", QStringLiteral("1"));
        f.FinEnregistrement();
        RfpAvance(progression, ++ecrits, maximum, t->LIBELLE, titre);
    }
    RfpAvance(progression, ecrits, maximum);
    return QStringLiteral("Type Repas synchronisés");
}

bool EnvoieTypesRepas(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(
        RfpEtape(23, "type_repas", 741, QStringLiteral("Envoi de la liste des types de repas")),
        [&](TFichierPlateforme &f) { return EcritTypesRepas(f, ecole, RfpProgression(moteur)); });
}

// The leading :: selects the free function; without it the name would resolve to this member,
// which takes no arguments. With no school loaded the answer is false and nothing is sent.
bool TFrmSynchronisationAutomatique::EnvoieTypesRepas()
{
    return m_ecole && ::EnvoieTypesRepas(*this, *m_ecole);
}

// Writes two groups into one file: the meals inside the window with statut "1", then the deleted
// meals with statut "9". The first group comes from the collection in memory, the second from
// REPAS_ELEVE_SUPPRIMER.
QString EcritHistoriqueRepas(TFichierPlateforme &f, TEcole &ecole, TDateTime depuis, TDateTime jusqua,
                             const TProgressionRepas &progression)
{
    TRepasEleves *repas = ecole.GetRepasEleves();
    TPersonnels *personnels = ecole.GetPersonnels();
    TProfesseurs *professeurs = ecole.GetProfesseurs();
    const qint64 de = RfpSecondes(depuis);
    const qint64 a = RfpSecondes(jusqua);
    const QString titre = QStringLiteral("Création de la liste des historiques repas");
    const int maximum = repas->Count();
    int ecrits = 0;
    // Shared by pupils and staff, who differ only in the user's identifier and type. A meal
    // carrying both an ELEVE_ID and a PERSONNEL_ID is written twice, with the same id_repas_user.
    const auto enregistrement = [&f](const TRepasEleve &r, int idUser, const char *typeUser) {
        f.DebutEnregistrement();
        f.Entier("id_user", idUser);
        f.Texte("type_user", QString::fromLatin1(typeUser));
        f.Entier("id_repas", r.REPAS_TYPE_ID);
        f.Date("date", r.DATE_REPAS);
        f.Heure("time", r.HEURE_REPAS);
        f.Montant("cout", r.COUT);
        f.Entier("id_repas_user", r.Id);
        f.Drapeau("flg_reservation", r.FLG_RESERVATION);
        f.Texte("statut", QStringLiteral("1"));
        f.FinEnregistrement();
    };
    for (int i = 0; i < repas->Count(); ++i) {
        const TRepasEleve *r = repas->GetItem(i);
        if (!r)
            continue;
        // Without a recording date, the moment joins the day of DATE_REPAS to the time of
        // HEURE_REPAS. Each floor drops the unwanted half: day 45000 with an hour stored as 1.5
        // gives 45000.5, noon of that day.
        const TDateTime moment =
            r->DATE_ENREGISTREMENT.IsZero()
                ? TDateTime(std::floor(r->DATE_REPAS.Value()) +
                            (r->HEURE_REPAS.Value() - std::floor(r->HEURE_REPAS.Value())))
                : r->DATE_ENREGISTREMENT;
        const qint64 s = RfpSecondes(moment);
        // Both bounds are included: a meal at exactly the first or last second is written.
        if (s < de || s > a)
            continue;
        // A pupil no longer found in the school is still written, with type "4".
        if (r->ELEVE_ID != 0) {
            const TEleve *e = ecole.GetEleveById(r->ELEVE_ID);
            enregistrement(*r, r->ELEVE_ID, e && e->IsClasseFondamentale() ? "15" : "4");
        }
        // The platform receives the linked teacher's ProfId, not the PERSONNEL_ID. Staff without
        // such a link produce no record; a link whose teacher is not found still does, with type
        // "2".
        if (r->PERSONNEL_ID != 0) {
            const TPersonnel *p = personnels ? personnels->GetById(r->PERSONNEL_ID) : nullptr;
            if (p && p->ProfId != 0) {
                const TProfesseur *prof = professeurs ? professeurs->FindById(p->ProfId) : nullptr;
                enregistrement(*r, p->ProfId, prof && prof->FLG_FONDAMENTAL ? "9" : "2");
            }
        }
        // Counts the meals in the window, not the records, so it also advances for a staff meal
        // that wrote nothing.
        RfpAvance(progression, ++ecrits, maximum, QString(), titre);
    }
    RfpAvance(progression, ecrits, maximum);

    // A deletion at the window's first second went with the run before.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT REPAS_ELEVE_ID, DATE_SUPPRESSION FROM REPAS_ELEVE_SUPPRIMER WHERE "
                               "DATE_SUPPRESSION >= :dDepuis ORDER BY DATE_SUPPRESSION, REPAS_ELEVE_ID"));
    // Adding one second turns the >= of the query into "strictly after depuis". There is no upper
    // bound here, so jusqua limits the meals but not the deletions.
    q.ParamByName(QStringLiteral("dDepuis")).SetAsDateTime(RfpPlusUneSeconde(depuis));
    q.Open();
    int supprimes = 0;
    const QString titreSupprimes = QStringLiteral("Envoi des repas supprimer");
    for (; !q.Eof(); q.Next()) {
        f.DebutEnregistrement();
        f.Entier("id_repas_user", q.Fields(0).AsInteger());
        f.Texte("statut", QStringLiteral("9"));
        f.FinEnregistrement();
        // The maximum is 0 because the number of rows is not known while the query is being read.
        RfpAvance(progression, ++supprimes, 0, QString(), titreSupprimes);
    }
    return QStringLiteral("Historique Repas synchronisés");
}

bool EnvoieHistoriqueRepas(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // A blank setting is turned into the zero date before any conversion is tried, and the zero
    // date then ends the step with false before the engine is asked to send.
    const TDateTime derniere = moteur.Parametre(QStringLiteral("SYNCH_RPS")).trimmed().isEmpty()
                                   ? TDateTime()
                                   : TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(
                                         moteur.Parametre(QStringLiteral("SYNCH_RPS")));
    if (derniere.IsZero())
        return false;
    TEtapeEnvoi e =
        RfpEtape(24, "user_repas", 742, QStringLiteral("Envoi de la liste d'historique de repas"));
    e.ModuleDate = 24;
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) {
        // The window reopens seven days before the last synchronisation, so recent meals are sent
        // again: a last run on the 15th at 10:00 starts this one on the 8th at 10:00. Its end is
        // the server's clock, not this computer's.
        return EcritHistoriqueRepas(f, ecole, derniere - 7.0, moteur.HeureServeur(), RfpProgression(moteur));
    });
}

// Writes one record per pupil of each class, including pupils who paid nothing: the lookup returns
// a default account when the pupil has no entry.
QString EcritProvisionsFrais(TFichierPlateforme &f, TEcole &ecole, const TProgressionRepas &progression)
{
    // Every pupil's payments in one walk of the year's movements.
    const QHash<int, TCompteFrais> comptes = ComptesFrais(TCollectionsFrais::Of(ecole));
    int maximum = 0;
    for (int c = 0; c < ecole.NbClasses(); ++c)
        maximum += ecole.GetClasse(c)->NbEleves();
    const QString titre = QStringLiteral("Création de la liste des frais par provision");
    int ecrits = 0;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; classe && i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e)
                continue;
            f.DebutEnregistrement();
            f.Entier("id_eleve", e->ELEVE_ID);
            f.Montant("montant", comptes.value(e->ELEVE_ID).Paye);
            f.Texte("communication", GetCommunicationStructuree(20000, e->ELEVE_ID));
            f.FinEnregistrement();
            RfpAvance(progression, ++ecrits, maximum, e->GetNomPrenom(), titre);
        }
    }
    RfpAvance(progression, ecrits, maximum);
    return QStringLiteral("Provision Frais synchronisés");
}

bool EnvoieProvisionsFrais(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(
        RfpEtape(25, "frais_eleve_provision", 743, QStringLiteral("Envoi de la liste frais par provision")),
        [&](TFichierPlateforme &f) { return EcritProvisionsFrais(f, ecole, RfpProgression(moteur)); });
}
