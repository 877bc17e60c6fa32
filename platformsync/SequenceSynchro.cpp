/*
 * Runs the exchanges with the platform in a fixed order, in two ways. The automatic run is a
 * straight chain of calls that ends at the first failure, apart from the module results. The
 * manual run first reads its settings, then builds a list of steps for the chosen mode, each with
 * a label, an operation, a condition and a stop rule, and finally walks that list while a progress
 * object turns steps into a percentage. Both runs share the MODULE_UPD flag, which is cleared once
 * the module results have been created. Small helpers at the end read the lines the points
 * exchange leaves for display.
 */
#include "platformsync/SequenceSynchro.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/AbsencesPlateforme.h"
#include "platformsync/CompetencesPlateforme.h"
#include "platformsync/CotesPlateforme.h"
#include "platformsync/DisciplinePlateforme.h"
#include "platformsync/EnvoisCongesStages.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/EnvoisStructure.h"
#include "platformsync/EpreuvesIntegrees.h"
#include "platformsync/ModulesPlateforme.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/RepasFraisPlateforme.h"
#include "platformsync/SoldesPlateforme.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <memory>

namespace {

// The flag goes back to 0 only if nobody set it again meanwhile to
// something else than the 1 this run completed.
void SeqEfface_MODULE_UPD(TFrmSynchronisationAutomatique &moteur)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(
        QStringLiteral("UPDATE PARAM SET VALEUR = '0' WHERE CODE_PARAM = 'MODULE_UPD' AND VALEUR = '1'"));
    q.ExecSQL();
    // The row was changed directly in the database, so the data module and then the engine reload
    // their parameters; a later reading of the flag through the engine should see the new value.
    DataModule1->ReloadParameters();
    moteur.RechargeParametres();
}

// Only the text "1", spaces aside, switches a setting on. An empty value, "0" or "true" reads as
// off.
bool SeqDrapeau(TFrmSynchronisationAutomatique &moteur, const char *code)
{
    return moteur.Parametre(QString::fromLatin1(code)).trimmed() == QLatin1String("1");
}

// A date-time setting that is set: any text but empty, "0" and the zero date.
bool SeqDateRenseignee(TFrmSynchronisationAutomatique &moteur, const char *code)
{
    const QString t = moteur.Parametre(QString::fromLatin1(code)).trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return false;
    bool ok = false;
    const TDateTime d = TDateTime::FromIsoText(t, &ok);
    // Text that does not parse counts as not set, and the year test also refuses the dates around
    // the zero point of the date type, such as one in 1900.
    return ok && !d.IsZero() && d.Year() > 1900;
}

} // namespace

// Structure goes first (sites, pupils, teachers, subjects, attributions, report models, classes),
// then the points and evaluated units that refer to it. A false answer means a later step did not
// run; the earlier ones have already been carried out and are not undone here.
bool SynchroniseTout(TFrmSynchronisationAutomatique &moteur, TEcole &ecole,
                     const TProgressionSequence &progression)
{
    // Tested before anything is sent: data of the displayed year must not go to a platform that is
    // on another school year.
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    // The positions passed in are fixed marks out of 100, not measurements, and they are reported
    // only in an interactive run.
    const auto avance = [&](int position, const QString &texte) {
        if (moteur.Interactif() && progression)
            progression(position, 100, texte);
    };
    QStringList resultats;
    avance(1, QStringLiteral("Démarrage de la synchronisation"));
    // The || ends at the first failure, so no site is sent when the version check fails.
    if (!moteur.VerifieVersion() || !EnvoieImplantations(moteur, ecole))
        return false;
    avance(5, QStringLiteral("Synchronisation des élèves"));
    if (!EnvoieEleves(moteur, ecole))
        return false;
    avance(15, QStringLiteral("Synchronisation des professeurs"));
    if (!EnvoieProfesseurs(moteur, ecole))
        return false;
    avance(30, QStringLiteral("Synchronisation des matières"));
    if (!EnvoieMatieres(moteur, ecole))
        return false;
    avance(45, QStringLiteral("Synchronisation des attributions"));
    if (!EnvoieAttributions(moteur, ecole))
        return false;
    avance(55, QStringLiteral("Synchronisation des modèles de bulletin"));
    if (!EnvoieModelesBulletins(moteur, false))
        return false;
    avance(65, QStringLiteral("Synchronisation des classes"));
    if (!EnvoieBulletinsClasses(moteur, ecole))
        return false;
    avance(75, QStringLiteral("Synchronisation des points"));
    if (!SynchronisePoints(moteur, ecole, resultats, false))
        return false;
    // This result does not end the run, unlike the other steps: on failure the flag stays at 1 and
    // the evaluated units are still synchronised.
    if (SeqDrapeau(moteur, "MODULE_UPD")) {
        avance(80, QStringLiteral("Synchronisation des bulletins du tronc commun"));
        // A card lacking its line keeps the flag: the next run tries again.
        if (CreeResultatsModules(moteur, ecole, false))
            SeqEfface_MODULE_UPD(moteur);
    }
    avance(85, QStringLiteral("Synchronisation des unités évaluées"));
    if (!SynchroniseUnitesEvaluees(moteur, ecole))
        return false;
    avance(100, QStringLiteral("Terminé"));
    return true;
}

// Adapts the free function to a callback without text. The lambda holds the caller's callback by
// reference, which works because it is used only during this call; the leading :: avoids calling
// this member again.
bool TFrmSynchronisationAutomatique::SynchroniseTout(
    const std::function<void(int position, int maximum)> &progression)
{
    if (!m_ecole)
        return false;
    return ::SynchroniseTout(*this, *m_ecole, [&progression](int position, int maximum, const QString &) {
        if (progression)
            progression(position, maximum);
    });
}

// Takes the settings once, so a step's condition does not change while the list runs. MODULE_UPD
// is the exception: the module step reads it again when it executes.
TReglagesSynchroManuelle TReglagesSynchroManuelle::Lus(TFrmSynchronisationAutomatique &moteur)
{
    TReglagesSynchroManuelle r;
    r.Annee = moteur.AnneeAffichee();
    r.SynchRepa = SeqDrapeau(moteur, "SYNCH_REPA");
    r.SynchRps = SeqDateRenseignee(moteur, "SYNCH_RPS");
    r.Frais = SeqDrapeau(moteur, "FLG_FRAIS");
    r.Provision = SeqDrapeau(moteur, "FLG_PROVIS");
    r.BulModule = SeqDrapeau(moteur, "BUL_MODULE");
    // Text that is empty or not a number gives 0, which is also the value Modulaire tests for from
    // 2026.
    r.TypePo = moteur.Parametre(QStringLiteral("TYPE_PO")).trimmed().toInt();
    r.Qualif = SeqDrapeau(moteur, "LMV_QUALIF");
    r.SynchEval = SeqDateRenseignee(moteur, "SYNCH_EVAL");
    r.Conge = SeqDrapeau(moteur, "FLG_CONGE");
    r.Stage = SeqDrapeau(moteur, "STAGE_LMV");
    r.Indica = SeqDrapeau(moteur, "LMV_INDICA");
    r.Garderie = SeqDrapeau(moteur, "LMV_GARD");
    r.AbsencesDuJour = SeqDrapeau(moteur, "FLG_ABS_SY");
    r.Sanctions = SeqDrapeau(moteur, "FAIT_LMV");
    r.Pve = SeqDrapeau(moteur, "PRJ_BULPVE");
    r.ModuleUpd = SeqDrapeau(moteur, "MODULE_UPD");
    r.EpreuvesCertificatives = SeqDrapeau(moteur, "LMV_EPR_CERT");
    return r;
}

// With BulModule off, 2025 gives false whatever TypePo is; 2026 gives true for TypePo 0 and false
// for TypePo 1. BulModule alone is enough in any year.
bool TReglagesSynchroManuelle::Modulaire() const
{
    return BulModule || (Annee >= 2026 && TypePo == 0);
}

// Sizes each step's share of the progress bar; it does not decide which steps run, which is the
// role of their conditions. In financial mode with meals and fees but no childcare: 1 + 3 + 3 = 7.
int NombreEtapesSynchro(TModeSynchroManuelle mode, const TReglagesSynchroManuelle &r)
{
    switch (mode) {
    case TModeSynchroManuelle::Absences:
        return 1;
    case TModeSynchroManuelle::Financier:
        return 1 + (r.SynchRepa ? 3 : 0) + (r.Frais ? 3 : 0) + (r.Garderie ? 2 : 0);
    case TModeSynchroManuelle::Complet:
        break;
    }
    return 14 + (r.SynchRepa ? 1 : 0) + (r.Frais ? 2 : 0) + (r.Modulaire() ? 1 : 0) + (r.Qualif ? 2 : 0) +
           (r.SynchEval ? 3 : 0) + (r.Conge ? 1 : 0) + (r.Stage ? 1 : 0) + (r.Indica ? 2 : 0) +
           (r.Garderie ? 2 : 0);
}

// Only builds the list; no operation is executed here. Steps run in the order they are added, and
// those switched off are present with a false condition. The operations hold references to the
// context, the engine and the school, so all three must outlive the list.
std::vector<TEtapeSynchro> EtapesSynchro(TModeSynchroManuelle mode, const TReglagesSynchroManuelle &r,
                                         TContexteSynchroManuelle &c)
{
    TFrmSynchronisationAutomatique &m = c.Moteur;
    TEcole &e = c.Ecole;
    const auto L = [](const char16_t *t) { return QString::fromUtf16(t); };
    std::vector<TEtapeSynchro> etapes;
    // Steps stop the run on failure unless the last argument says otherwise, so a new optional
    // step must pass false explicitly.
    const auto ajoute = [&etapes](QString libelle, std::function<bool()> op, bool condition,
                                  bool arrete = true) {
        etapes.push_back({std::move(libelle), std::move(op), condition, arrete});
    };
    // Returns an operation, with the purge choice copied into it. The full mode removes duplicate
    // meal reservations before sending the balances; the financial mode sends them without that
    // change to the data.
    const auto soldesRepas = [&m, &e](bool purge) {
        return [&m, &e, purge] {
            if (purge)
                e.SupprimeDoublonsReservationsRepas();
            return EnvoieSoldesRepas(m, e);
        };
    };

    if (mode == TModeSynchroManuelle::Absences) {
        ajoute(
            L(u"Traitement des absences"), [&m, &e] { return EnvoieAbsences(m, &e); }, true);
        return etapes;
    }
    if (mode == TModeSynchroManuelle::Financier) {
        ajoute(
            L(u"Traitement des frais"), [&m, &e] { return EnvoieFrais(m, e); }, r.Frais);
        ajoute(
            L(u"Traitement des élèves lié aux frais"), [&m, &e] { return EnvoieSoldesFrais(m, e); }, r.Frais);
        ajoute(
            L(u"Traitement des frais provision"), [&m, &e] { return EnvoieProvisionsFrais(m, e); },
            r.Frais && r.Provision);
        ajoute(L(u"Traitement des soldes repas"), soldesRepas(false), r.SynchRepa);
        ajoute(
            L(u"Traitement des types repas"), [&m, &e] { return EnvoieTypesRepas(m, e); },
            r.SynchRepa && r.SynchRps);
        // SynchRps is required because EnvoieHistoriqueRepas answers false when SYNCH_RPS has no
        // date, and a false answer here would stop the whole run.
        ajoute(
            L(u"Traitement des historiques repas"), [&m, &e] { return EnvoieHistoriqueRepas(m, e); },
            r.SynchRepa && r.SynchRps);
        ajoute(
            L(u"Traitement des historiques garderies"), [&m, &e] { return EnvoieHistoriqueGarderie(m, e); },
            r.Garderie);
        ajoute(
            L(u"Traitement des soldes garderies"), [&m, &e] { return EnvoieSoldesGarderie(m, e); },
            r.Garderie);
        ajoute(
            L(u"Traitement des paramètres"), [&m, &e] { return EnvoieParametres(m, e); }, true);
        return etapes;
    }

    // Copied when the list is built: changing c.Recontrole afterwards has no effect on the steps.
    // Lignes and PointsRecus, in contrast, are read from the context when their step runs.
    const bool recontrole = c.Recontrole;
    // Two uploads under one label: the sites go first, and the pupils are not sent if that fails.
    ajoute(
        L(u"Traitement des élèves"), [&m, &e] { return EnvoieImplantations(m, e) && EnvoieEleves(m, e); },
        true);
    // Photos, like the arrangements below, do not stop the run when they fail.
    ajoute(
        L(u"Traitement des photos"), [&m, &e] { return EnvoiePhotos(m, e); }, true, false);
    ajoute(
        L(u"Traitement des aménagements raisonnables"), [&m, &e] { return EnvoieAmenagements(m, e); }, true,
        false);
    ajoute(
        L(u"Traitement des professeurs"), [&m, &e] { return EnvoieProfesseurs(m, e); }, true);
    ajoute(
        L(u"Traitement des matières"), [&m, &e] { return EnvoieMatieres(m, e); }, true);
    ajoute(
        L(u"Traitement des attributions"), [&m, &e] { return EnvoieAttributions(m, e); }, true);
    ajoute(
        L(u"Traitement des modèles de bulletins"), [&m] { return EnvoieModelesBulletins(m, false); }, true);
    ajoute(
        L(u"Traitement des bulletins classes"), [&m, &e] { return EnvoieBulletinsClasses(m, e); }, true);
    ajoute(
        L(u"Traitement des points"),
        [&c, recontrole] {
            if (!SynchronisePoints(c.Moteur, c.Ecole, c.Lignes, recontrole))
                return false;
            // Called only after the points exchange succeeded and before the next step starts, so
            // the caller can show the lines already gathered.
            if (c.PointsRecus)
                c.PointsRecus();
            return true;
        },
        true);
    // The two absence steps have opposite conditions, so exactly one of them runs; the shared
    // label hides the difference from the user.
    ajoute(
        L(u"Traitement des absences"), [&m, &e] { return EnvoieAbsences(m, &e); }, !r.AbsencesDuJour);
    ajoute(
        L(u"Traitement des absences"), [&m, &e] { return EnvoieAbsencesParJour(m, &e); }, r.AbsencesDuJour);
    ajoute(
        L(u"Traitement des commentaires"),
        [&c] { return SynchroniseCommentaires(c.Moteur, c.Ecole, c.Lignes); }, true);
    ajoute(
        L(u"Traitement des paramètres"), [&m, &e] { return EnvoieParametres(m, e); }, true);
    ajoute(
        L(u"Traitement des congés"), [&m, &e] { return EnvoieConges(m, e); }, r.Conge);
    ajoute(
        L(u"Traitement des périodes"), [&m] { return EnvoiePeriodesCours(m); }, true);
    ajoute(
        L(u"Traitement des compétences"), [&m] { return EnvoieCompetencesMatieres(m); }, r.SynchEval);
    ajoute(
        L(u"Traitement des Eval. compétences"), [&m] { return EnvoieEvaluationsCompetences(m); },
        r.SynchEval);
    ajoute(
        L(u"Traitement des évaluations"), [&m] { return EnvoieEvaluationsEleves(m); }, r.SynchEval);
    ajoute(L(u"Traitement des soldes repas"), soldesRepas(true), r.SynchRepa);
    ajoute(
        L(u"Traitement des types repas"), [&m, &e] { return EnvoieTypesRepas(m, e); },
        r.SynchRepa && r.SynchRps);
    ajoute(
        L(u"Traitement des historiques repas"), [&m, &e] { return EnvoieHistoriqueRepas(m, e); },
        r.SynchRepa && r.SynchRps);
    ajoute(
        L(u"Traitement des frais"), [&m, &e] { return EnvoieFrais(m, e); }, r.Frais);
    ajoute(
        L(u"Traitement des élèves lié aux frais"), [&m, &e] { return EnvoieSoldesFrais(m, e); }, r.Frais);
    ajoute(
        L(u"Traitement des frais provision"), [&m, &e] { return EnvoieProvisionsFrais(m, e); },
        r.Frais && r.Provision);
    // The step also runs with BulModule off when Modulaire holds through the year and TypePo,
    // hence the second label. Its failure does not stop the run, so the evaluated units below are
    // still exchanged.
    ajoute(
        r.BulModule ? L(u"Génération des bulletins modulaires")
                    : L(u"Génération des bulletins du tronc commun"),
        [&m, &e, recontrole] {
            // Nothing to do counts as success. A recheck skips this test and creates the results
            // whatever the flag says.
            if (!recontrole && !SeqDrapeau(m, "MODULE_UPD"))
                return true;
            // A card lacking its line keeps the flag: the next run tries again.
            if (!CreeResultatsModules(m, e, false))
                return false;
            // Reached only after a success. In a recheck where the flag was not "1", the update's
            // own condition leaves the row as it is.
            SeqEfface_MODULE_UPD(m);
            return true;
        },
        r.Modulaire(), false);
    ajoute(
        L(u"Traitement des unités d'évaluation"), [&m, &e] { return SynchroniseUnitesEvaluees(m, e); },
        r.Modulaire());
    ajoute(
        L(u"Traitement des épreuves certificatives"),
        [&m, &e] { return SynchroniseEpreuvesCertificatives(m, e); }, r.EpreuvesCertificatives);
    ajoute(
        L(u"Traitement des épreuves intégrées"), [&m] { return EnvoieEpreuves(m); }, r.Qualif);
    ajoute(
        L(u"Traitement des épreuves intégrées"), [&m] { return EnvoieEpreuvesMatieres(m); }, r.Qualif);
    ajoute(
        L(u"Traitement des sanctions"), [&m, &e] { return EnvoieSanctions(m, e); }, r.Sanctions);
    ajoute(
        L(u"Traitement des stages"), [&m, &e] { return EnvoieStages(m, e); }, r.Stage);
    // Both company-pathway uploads read the same copy, taken once.
    auto instantane = std::make_shared<std::unique_ptr<TInstantanePVE>>();
    // The copy is taken when the first of the two operations runs, so it reflects the steps before
    // it, and not at all if neither runs. The shared pointer is needed because each operation
    // holds its own copy of this lambda: all of them must reach the same slot, and std::function
    // refuses a capture that cannot be copied, such as a bare unique_ptr.
    const auto copie = [instantane, &e]() -> const TInstantanePVE & {
        if (!*instantane)
            *instantane = std::make_unique<TInstantanePVE>(InstantanePVE(e));
        return **instantane;
    };
    ajoute(
        L(u"Traitement des indicateurs"), [&m, copie] { return EnvoieIndicateurs(m, copie()); },
        r.Pve && r.Indica);
    ajoute(
        L(u"Traitement des eval obg pve"), [&m, copie] { return EnvoieEvaluationsOBG(m, copie()); },
        r.Pve && r.Indica);
    ajoute(
        L(u"Traitement des eval élève pve"), [&m, &e] { return SynchroniseEvaluationsPVE(m, e); }, r.Pve);
    ajoute(
        L(u"Traitement des historiques garderies"), [&m, &e] { return EnvoieHistoriqueGarderie(m, e); },
        r.Garderie);
    ajoute(
        L(u"Traitement des soldes garderies"), [&m, &e] { return EnvoieSoldesGarderie(m, e); }, r.Garderie);
    return etapes;
}

// Must come before the first AvantEtape, since it sets the divisor and clears what an earlier run
// accumulated.
void TProgressionManuelle::Demarre(int nombreEtapes)
{
    NombreEtapes = nombreEtapes;
    PartEtape = 0;
    ProgressionCumulee = 0;
}

// Credits the step that just ended, then sets the share of the one starting. With 7 steps the
// share is 100 / 7 = 14, so the first starts at 0, the second at 14 and the third at 28. The test
// avoids a division by zero.
void TProgressionManuelle::AvantEtape()
{
    ProgressionCumulee += PartEtape;
    PartEtape = NombreEtapes > 0 ? 100 / NombreEtapes : 100;
}

// Integer shares rarely add up to 100 (7 times 14 is 98), so the end is set outright rather than
// reached by adding.
void TProgressionManuelle::Termine()
{
    PartEtape = 100;
    ProgressionCumulee = 100;
}

// With 28 accumulated and a share of 14, position 5 of 10 gives 28 + 7 = 35. The product is
// computed on 64 bits so that large positions do not overflow, and a maximum of 0, meaning an
// unknown total, leaves the bar at the start of the step.
int TProgressionManuelle::Pourcentage(int position, int maximum) const
{
    const int part = maximum > 0 ? int(qint64(PartEtape) * position / maximum) : 0;
    return ProgressionCumulee + part;
}

// The sum can pass 100, when more steps run than were counted or when a position is reported after
// Termine, so the text is capped here and not in Pourcentage.
QString TProgressionManuelle::Texte(int pourcentage)
{
    return pourcentage > 100 ? QStringLiteral("100 %") : QString::number(pourcentage) + QStringLiteral(" %");
}

// Expects Demarre to have been called, and leaves Termine to the caller. Skipped steps do not move
// the progress. True means no stopping step failed; a step that does not stop the run may have
// failed without a trace in the result.
bool DerouleEtapesSynchro(const std::vector<TEtapeSynchro> &etapes, TProgressionManuelle &progression,
                          const std::function<void(const QString &libelle)> &avantEtape)
{
    for (const TEtapeSynchro &etape : etapes) {
        if (!etape.Condition)
            continue;
        progression.AvantEtape();
        if (avantEtape)
            avantEtape(etape.Libelle);
        // A step without an operation counts as failed, so it ends the run if it is a stopping
        // one.
        const bool ok = etape.Operation ? etape.Operation() : false;
        if (!ok && etape.Arrete)
            return false;
    }
    return true;
}

// The images do not follow the order of the statuses: 2 gives image 2 but 3 gives image 1. Text
// that is not a number converts to 0 and falls into the default, -1, for no image.
int ImageStatutPoints(const QString &statut)
{
    switch (statut.trimmed().toInt()) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return -1;
    }
}

// Line breaks inside a field become spaces so that each field fits on one row; a CR LF pair gives
// two. Empty fields are kept, so positions do not shift: "a||3" gives three fields.
QStringList ChampsLignePoints(const QString &ligne)
{
    QStringList champs = ligne.split(QLatin1Char('|'));
    for (QString &c : champs) {
        c.replace(QLatin1Char('\r'), QLatin1Char(' '));
        c.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return champs;
}

int NombreAnomaliesPoints(const QStringList &lignes)
{
    int n = 0;
    for (const QString &l : lignes) {
        const QStringList champs = ChampsLignePoints(l);
        // The split returns at least one field even for an empty line, so last() has something to
        // read. "x|y| 3 " is counted; a line ending in "|" has an empty last field, which converts
        // to 0, and is not.
        if (champs.last().trimmed().toInt() == 3)
            ++n;
    }
    return n;
}
