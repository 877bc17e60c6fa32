/*
 * Takes the files received from the platform and merges them into the pupils' data, and applies
 * received attendance statuses to the registers. A download function describes its step in a
 * TEtapeReception and hands RecoitTable a callback. For module results, company-pathway ratings
 * and certifying tests, the callback runs an Integre function that loads all records, checks their
 * dates, then writes record by record and archives the file last. Attendance takes another path:
 * Applique picks a rule by status, the rule reads the stored entry through RecResLit, and
 * ConfirmeRemplacement settles conflicts with what the school encoded. The confirmation callback
 * is one program-wide value, while the "always keep" answer belongs to one TPresencesRecues.
 */
#include "platformsync/ReceptionsResultats.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"
#include "core/GridCodes.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "discipline/RapportsDiscipline.h"
#include "internships/Class_EpreuvesCertificatives.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "reportcard/SaisieModules.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

namespace {

TConfirmationRemplacement &RecResConfirmation()
{
    // Built on first use and shared by the whole program, so a callback installed during start-up
    // does not depend on the order in which static objects are constructed.
    static TConfirmationRemplacement confirmation;
    return confirmation;
}

// Reads the count announced by the file's root element, for the progress display alone. A missing
// file, an unreadable one or an absent attribute gives 0 without an error; the number of records
// really read comes later from RecResLit.
int RecResNombreRecu(const QString &chemin)
{
    // No open of a pipe, which would wait: the reading refuses it after.
    QFile f(chemin);
    if (!QFileInfo(chemin).isFile() || !f.open(QIODevice::ReadOnly))
        return 0;
    QXmlStreamReader x(&f);
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement)
            return x.attributes().value(QStringLiteral("record_count")).toInt();
    return 0;
}

// The register, its day and the period's entry (null when none stored).
struct RecResEntree
{
    TAbsences *Registre = nullptr;
    TJourAbsence *Jour = nullptr;
    THeureAbsence *Heure = nullptr;
    // Stays 0 when the pupil has no register, so a range test of 1 to Periodes then refuses any
    // period.
    int Periodes = 0;
};

// Gathers what the attendance rules need before they decide. A slot that exists in the day but is
// not stored is reported as a null Heure, so the rules treat it exactly like a period with no
// entry.
RecResEntree RecResLit(TEleve &eleve, int periode, TDateTime date)
{
    RecResEntree e;
    e.Registre = eleve.GetAbsences();
    if (!e.Registre)
        return e;
    e.Periodes = e.Registre->Regles().periodes;
    e.Jour = e.Registre->GetDay(date);
    THeureAbsence *h = e.Jour ? e.Jour->GetItem(periode) : nullptr;
    e.Heure = h && h->IsStored() ? h : nullptr;
    return e;
}

// An unknown teacher becomes 0, which is also the value the rules below read as "encoded by the
// school" when they test ProfId.
int RecResProfId(const TProfesseur *p)
{
    return p ? p->Id : 0;
}

// Copies the school's mark as it stands before the replacement. The teacher and pupil are kept as
// plain pointers, so the request must not outlive the call that asks the question.
TDemandeRemplacement RecResDemande(const THeureAbsence &h, int periode, int nouveau, const TProfesseur *prof,
                                   const TEleve &eleve, TDateTime date)
{
    TDemandeRemplacement d;
    d.Utilisateur = h.CodeUser;
    d.Periode = periode;
    d.NouveauType = nouveau;
    d.Professeur = prof;
    d.Justifie = h.Justificatif != nullptr;
    d.AncienType = h.Type;
    d.Eleve = &eleve;
    d.Date = date;
    return d;
}

// Does nothing unless the engine is interactive and a progress callback is set, so the
// integrations can report steps without testing for either.
void RecResProgression(TFrmSynchronisationAutomatique &moteur, int position, int maximum, const QString &detail,
                       const QString &titre)
{
    if (moteur.Interactif() && moteur.OnProgression)
        moteur.OnProgression(position, maximum, detail, titre);
}

// A received date "yyyy-mm-dd", "0000-00-00" being none.
TDateTime RecResJourOuRien(const QString &texte)
{
    if (texte.startsWith(QLatin1String("0000-00-00")))
        return TDateTime();
    return TFrmSynchronisationAutomatique::TexteVersJour(texte);
}

// Reads a whole number with blanks around it allowed: " 12 " gives 12, while an empty or
// non-numeric text gives the caller's default. Pupil identifiers use -1 as that default.
int RecResEntier(const QString &texte, int defaut)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    return ok ? n : defaut;
}

// The whole file, each record checked before the first is taken in: a date
// that is not one refuses the file, naming it and the record, rather than
// halfway through the writes.
int RecResLit(const QString &chemin, std::vector<TEnregistrementRecu> &recus,
              const std::function<void(const TEnregistrementRecu &)> &verifie)
{
    // Records are copied into the vector first, so that no write can happen until the last one has
    // been read and checked.
    const int n = LitFichierRecu(chemin, [&](const TEnregistrementRecu &r) { recus.push_back(r); });
    for (std::size_t i = 0; i < recus.size(); ++i) {
        try {
            // The check must make the same date conversions as the integration loop that follows.
            // A conversion added to a loop without its twin here could fail after earlier records
            // were already saved.
            verifie(recus[i]);
        } catch (const Exception &e) {
            // Records are numbered from 1 in the message: a fault at index 0 is announced as
            // "enregistrement 1".
            throw Exception(QStringLiteral("Le fichier « %1 », enregistrement %2 : %3 Rien n'a été intégré.")
                                .arg(QFileInfo(chemin).fileName())
                                .arg(i + 1)
                                .arg(e.Message()));
        }
    }
    return n;
}

} // namespace

// Replaces any callback installed before. Passing an empty one returns interactive runs to keeping
// the school's encoding.
void SetConfirmationRemplacement(TConfirmationRemplacement confirmation)
{
    RecResConfirmation() = std::move(confirmation);
}

const TConfirmationRemplacement &ConfirmationRemplacement()
{
    return RecResConfirmation();
}

TPresencesRecues::TPresencesRecues(bool interactif) : m_interactif(interactif) {}

// Decides in a fixed order: an earlier "always keep" answer refuses at once, a non-interactive run
// accepts, and only then is the user asked. The rules call it last, once their own conditions
// allow a replacement, so the user is not questioned about a mark that would stay anyway.
bool TPresencesRecues::ConfirmeRemplacement(const TDemandeRemplacement &demande)
{
    if (m_gardeUtilisateur)
        return false;
    if (!m_interactif)
        return true;
    const TConfirmationRemplacement &confirmation = ConfirmationRemplacement();
    // Nobody to ask: the school's encoding stays.
    if (!confirmation)
        return false;
    bool toujours = false;
    const bool accepte = confirmation(demande, toujours);
    // The flag affects later requests, not this one: a user who accepts and ticks "always" still
    // gets this replacement, and the next conflict is refused without a question.
    if (toujours)
        m_gardeUtilisateur = true;
    return accepte;
}

// Clears a stored entry if the period lies between 1 and the register's number of periods. The
// register is tested first in the condition because the later terms dereference it.
void TPresencesRecues::AppliqueSuppression(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date)
{
    const RecResEntree e = RecResLit(eleve, periode, date);
    if (!e.Registre || !e.Jour || periode < 1 || periode > e.Periodes || !e.Heure ||
        e.Registre->IsNoSchoolDay(kSelPeriode, 0, date))
        return;
    // A teacher does not remove what the school encoded.
    if (professeur && e.Heure->ProfId == 0)
        return;
    e.Registre->ClearPeriod(periode, true, date, RecResProfId(professeur));
}

// Writes a presence over nothing, or over an unjustified presence, absence or lateness. A
// justified entry or one of another type is left alone. A presence is stored with a justification
// built from the school's default model, so without such a model nothing is written.
void TPresencesRecues::AppliquePresence(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date)
{
    const RecResEntree e = RecResLit(eleve, periode, date);
    if (!e.Registre || periode < 1 || periode > e.Periodes)
        return;
    const THeureAbsence *h = e.Heure;
    if (h && (h->Justificatif || (h->Type != kPresent && h->Type != kAbsent && h->Type != kRetard)))
        return;
    if (e.Registre->IsNoSchoolDay(kSelPeriode, periode, date))
        return;
    // Only a school mark that is not already a presence needs consent. An absence entered by a
    // teacher (ProfId not 0) is replaced without asking.
    if (h && h->Type != kPresent && h->ProfId == 0 &&
        !ConfirmeRemplacement(RecResDemande(*h, periode, kPresent, professeur, eleve, date)))
        return;
    TModeleJustificatifs *modeles = eleve.Ecole ? eleve.Ecole->GetModeleJustificatifs() : nullptr;
    TModeleJustificatif *modele = modeles ? modeles->GetDefault() : nullptr;
    if (!modele)
        return;
    // The teacher's full name is cut to its first 10 characters; with no known teacher the text is
    // empty.
    TJustificatifAbsence *j = e.Registre->NewJustificatif(
        modele, 0, QString(), professeur ? professeur->GetFullName().left(10) : QString());
    e.Registre->AddAbsence(kSelPeriode, periode, date, date, kPresent, j, TDateTime(), RecResProfId(professeur));
}

// Turns the stored entry into a lateness when the rules allow it. No entry or an unjustified
// presence gives way, as does a justified presence set by a teacher. A teacher's absence gives way
// when unjustified. An existing lateness, or a justified presence with ProfId 0, matches no branch
// and stays.
void TPresencesRecues::AppliqueRetard(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date)
{
    const RecResEntree e = RecResLit(eleve, periode, date);
    if (!e.Registre || periode < 1 || periode > e.Periodes || e.Registre->IsNoSchoolDay(kSelPeriode, 0, date))
        return;
    const THeureAbsence *h = e.Heure;
    bool enregistre = false;
    if (!h || (h->Type == kPresent && !h->Justificatif))
        enregistre = true;
    else if (h->Type == kPresent && h->ProfId)
        enregistre = true;
    else if (h->Type == kAbsent && h->ProfId)
        enregistre = !h->Justificatif;
    else if (h->Type == kAbsent)
        enregistre = (!h->Justificatif || !h->Justificatif->IsValide()) &&
                     ConfirmeRemplacement(RecResDemande(*h, periode, kRetard, professeur, eleve, date));
    if (enregistre)
        e.Registre->AddAbsence(kSelPeriode, periode, date, date, kRetard, nullptr, TDateTime(),
                               RecResProfId(professeur));
}

// Mirrors AppliqueRetard with absence and lateness exchanged, apart from one case: a lateness
// encoded by the school goes to ConfirmeRemplacement whether or not it is justified. An entry that
// is already an absence is left untouched.
void TPresencesRecues::AppliqueAbsence(int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date)
{
    const RecResEntree e = RecResLit(eleve, periode, date);
    if (!e.Registre || periode < 1 || periode > e.Periodes || e.Registre->IsNoSchoolDay(kSelPeriode, 0, date))
        return;
    const THeureAbsence *h = e.Heure;
    bool enregistre = false;
    if (!h || (h->Type == kPresent && !h->Justificatif))
        enregistre = true;
    else if (h->Type == kPresent && h->ProfId)
        enregistre = true;
    else if (h->Type == kRetard && h->ProfId)
        enregistre = !h->Justificatif;
    else if (h->Type == kRetard)
        enregistre = ConfirmeRemplacement(RecResDemande(*h, periode, kAbsent, professeur, eleve, date));
    if (enregistre)
        e.Registre->AddAbsence(kSelPeriode, periode, date, date, kAbsent, nullptr, TDateTime(),
                               RecResProfId(professeur));
}

// The result tells whether the status is known, not whether the register changed: a rule that
// declines to write still gives true.
bool TPresencesRecues::Applique(int statut, int periode, TEleve &eleve, const TProfesseur *professeur, TDateTime date)
{
    switch (statut) {
    case kStatutPlateformeSupprime:
        AppliqueSuppression(periode, eleve, professeur, date);
        return true;
    case kStatutPlateformePresent:
        AppliquePresence(periode, eleve, professeur, date);
        return true;
    case kStatutPlateformeRetard:
        AppliqueRetard(periode, eleve, professeur, date);
        return true;
    case kStatutPlateformeAbsent:
        AppliqueAbsence(periode, eleve, professeur, date);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- downloads

int IntegreBulletinModulaire(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin)
{
    // The module lists declare no right of their own: the card's module is
    // asked once, before the first record.
    ExigeDroit({.Module = ModuleDroit::Bulletins});
    const QString titre = QStringLiteral("Réception des cotes");
    RecResProgression(moteur, 1, 100, QStringLiteral("Analyse des modules reçus"), titre);
    const int total = RecResNombreRecu(chemin);
    const bool comptage = ComptageEvaluationsModules();
    TEleve *precedent = nullptr;
    int index = 0;
    int pris = 0;
    std::vector<TEnregistrementRecu> recus;
    const int n = RecResLit(chemin, recus, [&](const TEnregistrementRecu &r) {
        // Records of unknown pupils and of module 0 skip the date check because the loop below
        // does not read their dates, so a bad date there does not refuse the file.
        if (!ecole.GetEleveById(RecResEntier(r.Brut("eleve"), -1)) || RecResEntier(r.Brut("module"), 0) == 0)
            return;
        TFrmSynchronisationAutomatique::TexteVersDateHeure(r.Brut("date_encodage"));
        RecResJourOuRien(r.Brut("date_cote"));
    });
    for (const TEnregistrementRecu &r : recus) {
        RecResProgression(moteur, ++index, total, QStringLiteral("Traitement des modules reçus"), titre);
        TEleve *eleve = ecole.GetEleveById(RecResEntier(r.Brut("eleve"), -1));
        // A pupil's cards are dropped when the next record concerns someone else. Records grouped
        // by pupil therefore share one loaded card, and the last pupil's is released after the
        // loop.
        if (precedent && precedent != eleve)
            precedent->ReleaseBulletins();
        precedent = eleve;
        if (!eleve)
            continue;
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            // A pupil without a card is passed over; the reception does not create one.
            continue;
        }
        TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
        if (!periodes || periodes->Count() == 0)
            continue;
        TBulletinEleveMatieres *matieres = periodes->GetItem(0)->GetMatieres();
        TBulletinEleveMatiere *ligne = matieres ? matieres->GetByMatiere(RecResEntier(r.Brut("matiere"), -1)) : nullptr;
        if (!ligne)
            continue;
        const int numero = RecResEntier(r.Brut("module"), 0);
        // For module 0 the "cote" field holds the subject's trend. No date is compared, so with
        // two such records for one subject the later in the file wins.
        if (numero == 0) {
            ligne->TENDANCE = r.Brut("cote");
            matieres->Add(ligne);
            matieres->Save();
            ++pris;
            continue;
        }
        TBulletinEleveMatiereModules *modules = ligne->GetModules();
        TBulletinEleveMatiereModule *module = modules->GetByNum(numero);
        const TDateTime encodage = TFrmSynchronisationAutomatique::TexteVersDateHeure(r.Brut("date_encodage"));
        // Strictly newer is required. With a stored time of 10:00, a received 10:00 is skipped and
        // 10:01 is taken, so integrating the same file twice leaves the module results as the
        // first pass set them.
        if (module && !(encodage > module->DATE_ENCODAGE))
            continue;
        // Owns a newly created result until it is handed to Add, so an exception raised while the
        // fields are filled does not leak it. For an existing result it stays null and `module`
        // points into the collection.
        std::unique_ptr<TBulletinEleveMatiereModule> nouveau;
        if (!module) {
            nouveau = std::make_unique<TBulletinEleveMatiereModule>();
            module = nouveau.get();
        }
        module->MODULE_NUM = numero;
        module->DATE_OBT = RecResJourOuRien(r.Brut("date_cote"));
        module->POURCENTAGE = r.Brut("cote");
        module->REMARQUES = r.Remarque("remarques");
        module->DATE_ENCODAGE = encodage;
        module->COTE_CHIFFRE = r.Brut("cote_chiffre");
        if (comptage) {
            int faites = 0, totales = 0;
            // A text that cannot be split into two counts sets both to 0, not to whatever was
            // parsed so far. When counting is off, the stored counts are not touched.
            if (!ParseScoreFraction(r.Brut("total_eval"), faites, totales))
                faites = totales = 0;
            module->EVALUATION_EFFECTUEE = faites;
            module->EVALUATION_TOTALE = totales;
        }
        modules->Add(nouveau ? nouveau.release() : module);
        modules->Save();
        ++pris;
    }
    if (precedent)
        precedent->ReleaseBulletins();
    // Archiving comes after the last write, so an exception in the loop leaves the file where it
    // is. The test uses the number of records read, not taken: a file whose records were all
    // skipped is archived too.
    if (n == 0)
        RecResProgression(moteur, 1, 1, QString(), QString());
    else
        TFrmSynchronisationAutomatique::ArchiveFichier(chemin);
    return pris;
}

int IntegreEvaluationsPVE(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin)
{
    const QString titre = QStringLiteral("Réception des évaluations");
    RecResProgression(moteur, 1, 100, QStringLiteral("Analyse des évaluations reçuse"), titre);
    const int total = RecResNombreRecu(chemin);
    int index = 0;
    int pris = 0;
    std::vector<TEnregistrementRecu> recus;
    const int n = RecResLit(chemin, recus, [&](const TEnregistrementRecu &r) {
        if (!ecole.GetEleveById(RecResEntier(r.Brut("id_eleve"), -1)))
            return;
        for (const char *date : {"date_modif_eleve", "date_modif_ecole", "date_modif_entreprise"})
            TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(r.Brut(date));
    });
    for (const TEnregistrementRecu &r : recus) {
        RecResProgression(moteur, ++index, total, QStringLiteral("Traitement des modules reçus"), titre);
        TEleve *eleve = ecole.GetEleveById(RecResEntier(r.Brut("id_eleve"), -1));
        if (!eleve)
            continue;
        const tEtudeEleve etude = eleve->GetEtude();
        // The class decides the teaching type; a pupil without a class falls back on the study
        // record. The type feeds the section code, which is part of the key used by Find.
        const int type = eleve->Classe ? eleve->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
        const QString typeEtude = FormSectionCode(type, r.Brut("code_classe"), etude.FlgArticle45);
        const QString option = eleve->GetCodeOptionGroupe();
        const int annee = RecResEntier(r.Brut("annee_scolaire"), 0);
        const int periode = RecResEntier(r.Brut("periode"), 0);
        const int indicateur = RecResEntier(r.Brut("id_indicateur"), 0);
        const QString resultats[3] = {r.Brut("resultat_eleve"), r.Brut("resultat_ecole"),
                                      r.Brut("resultat_entreprise")};
        const TDateTime dates[3] = {
            TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(r.Brut("date_modif_eleve")),
            TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(r.Brut("date_modif_ecole")),
            TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(r.Brut("date_modif_entreprise"))};
        TEvaluationsPVEEleve *liste = eleve->GetEvaluationsPVE();
        // A rating is identified by section code, option, indicator, period and school year
        // together. The pupil's list already fixes whose it is.
        TEvaluationPVEEleve *ev = liste->Find(typeEtude, option, indicateur, periode, annee);
        if (ev) {
            struct Partie
            {
                QString *Resultat;
                TDateTime *Date;
            };
            // The order pupil, school, company must match that of `resultats` and `dates` above,
            // since the loop joins the three arrays by index.
            const Partie parties[3] = {{&ev->RESULTAT_ELEVE, &ev->DATE_MODIF_ELEVE},
                                       {&ev->RESULTAT_ECOLE, &ev->DATE_MODIF_ECOLE},
                                       {&ev->RESULTAT_ENTREPRISE, &ev->DATE_MODIF_ENTREPRISE}};
            bool change = false;
            for (int i = 0; i < 3; ++i)
                if (*parties[i].Date < dates[i]) {
                    *parties[i].Resultat = resultats[i];
                    *parties[i].Date = dates[i];
                    change = true;
                }
            // When no part is newer, the rating is neither saved nor counted.
            if (!change)
                continue;
            liste->Add(ev);
        } else {
            // With nothing stored under that key, the three results are taken together with their
            // dates, without comparison.
            auto nouveau = std::make_unique<TEvaluationPVEEleve>();
            nouveau->ELEVE_ID = eleve->ELEVE_ID;
            nouveau->TYPE_ETUDE = typeEtude;
            nouveau->NUM_OPTION = option;
            nouveau->ANNEE_SCOLAIRE = annee;
            nouveau->PERIODE = periode;
            nouveau->INDICATEUR_ID = indicateur;
            nouveau->RESULTAT_ELEVE = resultats[0];
            nouveau->RESULTAT_ECOLE = resultats[1];
            nouveau->RESULTAT_ENTREPRISE = resultats[2];
            nouveau->DATE_MODIF_ELEVE = dates[0];
            nouveau->DATE_MODIF_ECOLE = dates[1];
            nouveau->DATE_MODIF_ENTREPRISE = dates[2];
            liste->Add(nouveau.release());
        }
        liste->Save();
        ++pris;
    }
    if (n == 0)
        RecResProgression(moteur, 1, 1, QString(), QString());
    else
        TFrmSynchronisationAutomatique::ArchiveFichier(chemin);
    return pris;
}

int IntegreEpreuvesCertificatives(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin)
{
    const QString titre = QStringLiteral("Réception des évaluations");
    RecResProgression(moteur, 1, 100, QStringLiteral("Analyse des épreuves certificatives reçues"), titre);
    const int total = RecResNombreRecu(chemin);
    int index = 0;
    int pris = 0;
    std::vector<TEnregistrementRecu> recus;
    const int n = RecResLit(chemin, recus, [&](const TEnregistrementRecu &r) {
        if (!ecole.GetEleveById(RecResEntier(r.Brut("eleve"), -1)))
            return;
        TFrmSynchronisationAutomatique::TexteVersDateHeure(r.Brut("date_encodage"));
    });
    for (const TEnregistrementRecu &r : recus) {
        RecResProgression(moteur, ++index, total, QStringLiteral("Traitement des épreuves certificatives reçues"),
                          titre);
        TEleve *eleve = ecole.GetEleveById(RecResEntier(r.Brut("eleve"), -1));
        TEpreuvesCertificatives *liste = eleve ? eleve->GetEpreuvesCertificatives() : nullptr;
        if (!liste)
            continue;
        const int matiere = RecResEntier(r.Brut("matiere"), 0);
        const int numero = RecResEntier(r.Brut("epreuve"), -1);
        const TDateTime encodage = TFrmSynchronisationAutomatique::TexteVersDateHeure(r.Brut("date_encodage"));
        // The test is found by subject and number. No date is compared before the fields are
        // overwritten, so of two records for the same test the later in the file remains.
        TEpreuveCertificative *ep = liste->Find(matiere, numero);
        std::unique_ptr<TEpreuveCertificative> nouveau;
        if (!ep) {
            nouveau = std::make_unique<TEpreuveCertificative>();
            ep = nouveau.get();
        }
        ep->NUM_EPREUVE = numero;
        ep->MATIERE_ID = matiere;
        ep->RESULTAT = r.Brut("cote");
        ep->REMARQUE = r.Remarque("remarques");
        ep->DATE_MODIFICATION = encodage;
        // The collection receives the new object through release, after which `nouveau` is empty
        // and will not delete it.
        liste->Add(nouveau ? nouveau.release() : ep);
        liste->Save();
        ++pris;
    }
    if (n == 0)
        RecResProgression(moteur, 1, 1, QString(), QString());
    else
        TFrmSynchronisationAutomatique::ArchiveFichier(chemin);
    return pris;
}

bool RecoitBulletinModulaire(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    TEtapeReception e;
    e.Module = 29;
    e.Option = QStringLiteral("points_module");
    e.Fichier = QStringLiteral("points_module.xml");
    e.CodeIntegration = 720;
    e.StatutOk = false;
    // A platform with nothing to send counts as success: only Refus gives false. The number of
    // results taken is not passed on.
    return moteur.RecoitTable(e, [&](const QString &chemin) {
               IntegreBulletinModulaire(moteur, ecole, chemin);
               return QString();
           }) != TResultatReception::Refus;
}

bool RecoitRapportsDiscipline(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &rapports,
                              const TProgressionPlateforme &progression)
{
    // Emptied before the download, so the caller's list is cleared even when the step is refused.
    rapports.clear();
    const QString option = QStringLiteral("discipline");
    TEtapeReception e;
    e.Module = ModuleSynchro::TelechargementPoints;
    e.Option = option;
    e.Fichier = QStringLiteral("discipline.xml");
    e.CodeIntegration = 753;
    e.TestVersion = false;
    e.Archive = true;
    // Feeds both the caller's callback, when there is one, and the engine's own. The two take
    // their arguments in a different order: texts first here, position and maximum first in
    // RecResProgression.
    const TProgressionPlateforme suivi = [&](const QString &detail, const QString &titre, int position, int maximum) {
        if (progression)
            progression(detail, titre, position, maximum);
        RecResProgression(moteur, position, maximum, detail, titre);
    };
    const TResultatReception r = moteur.RecoitTable(e, [&](const QString &chemin) {
        QFile f(chemin);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Impossible de lire le fichier « %1 ».").arg(chemin));
        const QByteArray xml = f.readAll();
        f.close();
        IntegreRapportsDiscipline(&ecole, xml, suivi);
        suivi(QString(), QString(), 1, 1);
        return QString();
    });
    if (r == TResultatReception::Refus)
        return false;
    // With no file to integrate, the "ok" status is sent from here. Its outcome is not examined,
    // so the result is true either way.
    if (r == TResultatReception::Rien) {
        int status = 0;
        QString reponse;
        moteur.ExecuteRequete(QStringLiteral("setstatut"), option, QStringLiteral("ok"), status, reponse);
    }
    return true;
}

bool RecoitEvaluationsPVE(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    const QString option = QStringLiteral("evaluation_eleve_pve");
    TEtapeReception e;
    e.Module = 40;
    e.Option = option;
    e.Fichier = QStringLiteral("evaluation_eleve_pve.xml");
    e.CodeIntegration = 720;
    e.TestVersion = false;
    e.StatutOk = false;
    const TResultatReception r = moteur.RecoitTable(e, [&](const QString &chemin) {
        IntegreEvaluationsPVE(moteur, ecole, chemin);
        return QString();
    });
    if (r == TResultatReception::Refus)
        return false;
    if (r == TResultatReception::Rien)
        return true;
    // Reached when a file was integrated. The ratings are already saved at this point, so a
    // refused status gives false without undoing them; on a new download, ratings with unchanged
    // dates are skipped by the date comparison.
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(QStringLiteral("setstatut"), option, QStringLiteral("ok"), status, reponse);
    if (!moteur.JugeRequete(e.Module, status, reponse))
        return false;
    return moteur.JugeReponse(e.Module, 800, QStringLiteral("Eval téléchargées"));
}

bool SynchroniseEpreuvesCertificatives(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    TEtapeReception e;
    e.Module = 44;
    e.Option = QStringLiteral("points_epreuve");
    e.Fichier = QStringLiteral("points_epreuve.xml");
    e.CodeIntegration = 761;
    e.Recharge = true;
    const TResultatReception r = moteur.RecoitTable(e, [&](const QString &chemin) {
        IntegreEpreuvesCertificatives(moteur, ecole, chemin);
        return QStringLiteral("Epreuves certificatives synchronisées");
    });
    return r != TResultatReception::Refus;
}

bool TFrmSynchronisationAutomatique::RecoitRapportsDiscipline(QStringList &rapports,
                                                              const TProgressionPlateforme &progression)
{
    if (!m_ecole) {
        rapports.clear();
        return false;
    }
    // The leading :: is required: inside the class the plain name would find this member and hide
    // the free function that does the work.
    return ::RecoitRapportsDiscipline(*this, *m_ecole, rapports, progression);
}
