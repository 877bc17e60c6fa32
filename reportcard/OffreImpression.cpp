/*
 * Builds the list of entries that can be printed from a context of settings and window state, and
 * turns a print kind into the template, key and title of one card. OffreImpression picks one of
 * three list builders, which fill each entry through two small helpers that set either the print
 * kind or the period. The Genre stored in a Bulletins entry is the number that ChoixModeleBulletin
 * switches on, so both sides must use the same numbering. Nothing is kept between calls: the
 * settings are read afresh by DepuisParametres and the rest depends on the arguments alone.
 */
#include "reportcard/OffreImpression.h"

#include "core/GlobalRecords.h"
#include "model/school/Classe_Professeurs.h"

#include <QSettings>
#include <QStringList>

namespace {

// A missing key and a value made only of spaces both come back as an empty string, so callers need
// a single test for "not set".
QString ReglageDeploiement(const char *cle)
{
    return QSettings().value(QStringLiteral("Deploiement/") + QLatin1String(cle)).toString().trimmed();
}

// The braces fill the entry by position (name, action, kind, period), so reordering the fields of
// TEntreeImpression would silently swap the two integers.
TEntreeImpression ImpBulletins(const QString &nom, int genre)
{
    return {nom, TActionImpression::Bulletins, genre, 0};
}

TEntreeImpression ImpAction(const QString &nom, TActionImpression action, int periode = 0)
{
    return {nom, action, 0, periode};
}

// Each entry carries its position in the list as Periode, for example 0 for the year-end decision
// and 7 for the teachers' list. That number, not the name, identifies the document.
QList<TEntreeImpression> ImpOffreDeliberation(int session)
{
    const QString s = session == 2 ? QStringLiteral(" (2e session)") : QString();
    // Inserting, removing or moving a name shifts the index of every later one, so whatever acts
    // on the index must change with it. Entries without the suffix read the same in both sessions.
    const QStringList noms = {
        QStringLiteral("Décision de fin d'année") + s,
        QStringLiteral("Attestations d'orientation") + s,
        QStringLiteral("Procès verbal de délibération") + s,
        QStringLiteral("Registre préparatoire aux délibérations"),
        QStringLiteral("Liste des élèves en échec annuel"),
        QStringLiteral("Liste des élèves en échec dans plus de 70% des heures"),
        QStringLiteral("Registre officiel des délibérations"),
        QStringLiteral("Liste des professeurs"),
        QStringLiteral("Liste des résultats") + s,
        QStringLiteral("Liste des résultats par matricule") + s,
        QStringLiteral("Liste des résultats par niveau ") + s,
        QStringLiteral("Liste des résultats par niveau et matricule") + s,
        QStringLiteral("Liste des résultats (Modèle condensé)") + s,
        QStringLiteral("Palmares par niveau") + s,
        QStringLiteral("Palmares par classe") + s,
        QStringLiteral("Rapport de compétence"),
        QStringLiteral("Liste des examens de 2e session ou des épreuves de remise à niveau"),
    };
    QList<TEntreeImpression> offre;
    for (int i = 0; i < noms.size(); ++i)
        offre << ImpAction(noms.at(i), TActionImpression::Deliberation, i);
    return offre;
}

// Shared by the two ordinary lists so that an entry has the same wording in both.
const QString kImpDecembre = QStringLiteral("Evaluation sommative de décembre (1er degré commun)");
const QString kImpJuin = QStringLiteral("Evaluation sommative de juin (1re année commune)");
const QString kImpDiagnostique = QStringLiteral("Epreuve diagnostique de juin - 1re année commune");
const QString kImpAcquis = QStringLiteral("Récapitulatif des compétences acquises et non acquises");
const QString kImpEnCours =
    QStringLiteral("Récapitulatif des compétences acquises, non acquises et en cours d'acquisition");

QList<TEntreeImpression> ImpOffreCommentaires(const TContexteOffre &c)
{
    QList<TEntreeImpression> offre = {
        ImpBulletins(QStringLiteral("Bulletin scolaire"), 0),
        ImpAction(QStringLiteral("Bulletin 2020-2021 - Commentaires de 1re période"),
                  TActionImpression::CommentairesPeriode, 1),
        ImpAction(QStringLiteral("Commentaires complémentaires aux bulletins"),
                  TActionImpression::CommentairesComplementaires),
        ImpAction(kImpAcquis, TActionImpression::RecapitulatifCompetences),
        ImpAction(kImpEnCours, TActionImpression::RecapitulatifCompetencesComplet),
        ImpAction(QStringLiteral("Récapitulatif annuel des commentaires"),
                  TActionImpression::RecapitulatifCommentaires),
        ImpBulletins(kImpDiagnostique, 3),
    };
    // Kinds 1 and 2 come last, so the positions of the fixed entries before them don't depend on
    // the setting.
    if (c.EvaluationsPremiereAnnee)
        offre << ImpBulletins(kImpDecembre, 1) << ImpBulletins(kImpJuin, 2);
    return offre;
}

QList<TEntreeImpression> ImpOffreAutres(const TContexteOffre &c)
{
    const bool precedent = c.BulletinPrecedent;
    QList<TEntreeImpression> offre;
    // Only the wording changes for the earlier card: the kind stays 0, so the entry alone doesn't
    // tell which card is meant.
    offre << ImpBulletins(precedent ? QStringLiteral("Bulletin scolaire précédent") : QStringLiteral("Bulletin scolaire"),
                          0);
    const char *const rangs[] = {"1re", "2e", "3e", "4e"};
    // Periods count from 1 while the array counts from 0: p = 1 reads "1re" and p = 4 reads "4e".
    for (int p = 1; p <= 4; ++p)
        offre << ImpAction(QStringLiteral("Commentaires de %1 période").arg(QLatin1String(rangs[p - 1])) +
                               (precedent ? QStringLiteral(" (bulletin précédent)") : QString()),
                           TActionImpression::CommentairesPeriode, p);
    offre << ImpAction(QStringLiteral("Récapitulatif des commentaires de la dernière période cotée"),
                       TActionImpression::CommentairesDernierePeriode)
          << ImpAction(kImpAcquis, TActionImpression::RecapitulatifCompetences)
          << ImpAction(kImpEnCours, TActionImpression::RecapitulatifCompetencesComplet)
          << ImpBulletins(kImpDiagnostique + QStringLiteral(" (") + c.ProjetDiagnostique + QStringLiteral(")"), 3)
          << ImpAction(QStringLiteral("Commentaires bulletins modulaires"), TActionImpression::CommentairesModulaires)
          << ImpBulletins(QStringLiteral("Rapport des unités d'apprentissage"), 4)
          << ImpAction(QStringLiteral("Feuille de route intermédiaire formative"), TActionImpression::FeuilleDeRoute);
    if (c.EvaluationsPremiereAnnee)
        offre << ImpBulletins(kImpDecembre, 1) << ImpBulletins(kImpJuin, 2);
    if (c.EcoleAttestations)
        offre << ImpBulletins(QStringLiteral("Attestation de compétences - Agent de gardiennage"), 5)
              << ImpBulletins(QStringLiteral("Attestation de compétences - Gardien de la paix"), 6);
    return offre;
}

} // namespace

TContexteOffre TContexteOffre::DepuisParametres()
{
    // Deliberation, Session and BulletinPrecedent keep their defaults here; they describe the
    // window, so the caller sets them afterwards.
    TContexteOffre c;
    c.CommentairesBulletin = GlobalParams.COMMENTBUL;
    c.EvaluationsPremiereAnnee = GlobalParams.EV_COMP_1E;
    const QString fase = ReglageDeploiement("FaseAttestations");
    // The test for empty comes first because a school with a blank FASE number would otherwise
    // equal an unset setting and be offered the attestations.
    c.EcoleAttestations = !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
    c.ProjetDiagnostique = ReglageDeploiement("ProjetDiagnostique");
    return c;
}

QList<TEntreeImpression> OffreImpression(const TContexteOffre &contexte)
{
    // The order sets the priority: the deliberation view hides both ordinary lists, whatever
    // COMMENTBUL says.
    if (contexte.Deliberation)
        return ImpOffreDeliberation(contexte.Session);
    if (contexte.CommentairesBulletin)
        return ImpOffreCommentaires(contexte);
    return ImpOffreAutres(contexte);
}

// Names keep the order of the entries, so a position in this list is also the position of its
// entry in the offer.
QStringList NomsOffreImpression(const QList<TEntreeImpression> &offre)
{
    QStringList noms;
    for (const TEntreeImpression &e : offre)
        noms << e.Nom;
    return noms;
}

bool RepondDemandeImpression(int professeurId, const TProfesseur *professeur)
{
    // Tested before the pointer, so -1 is accepted even with a null professeur; with any other id,
    // a null professeur gets no answer.
    if (professeurId == -1)
        return true;
    return professeur && professeur->FLG_FONDAMENTAL;
}

TChoixModele ChoixModeleBulletin(int genre, int modeleId, const QString &libelleModele, int niveauClasse,
                                 int typeEnseignement, int anneeScolaire)
{
    // A built-in template's name also serves as the report's key, so pupils given the same
    // template share one key.
    const auto integre = [](const QString &modele, const QString &titre) {
        return TChoixModele{true, modele, titre, modele};
    };
    // The bound is included: a school year beginning in 2016 takes the older December templates,
    // one beginning in 2017 the newer.
    const bool depuis2017 = anneeScolaire >= 2017;
    switch (genre) {
    case 1: {
        const QString titre1 = QStringLiteral("Evaluation sommative de décembre");
        const QString titre2 = QStringLiteral("Evaluation sommative de décembre (2e année)");
        if (niveauClasse == 1)
            return integre(depuis2017 ? QStringLiteral("Bulletin1reAnneeDecembre2017")
                                      : QStringLiteral("Bulletin1reAnneeDecembre"),
                           titre1);
        if (niveauClasse == 2) {
            // The type of education counts only from 2017 on; before that, every second-year class
            // has the same template.
            if (!depuis2017)
                return integre(QStringLiteral("Bulletin2eAnneeDecembre"), titre2);
            return integre(typeEnseignement == 7 ? QStringLiteral("Bulletin2eSAnneeDecembre2017")
                                                 : QStringLiteral("Bulletin2eAnneeDecembre2017"),
                           titre2);
        }
        // Any other class level, such as 3, has no December template: Imprime is false and the
        // other fields stay empty.
        return TChoixModele{false, QString(), QString(), QString()};
    }
    case 2:
        return integre(QStringLiteral("Bulletin1reAnneeJuin"), QStringLiteral("Evaluation sommative de juin"));
    case 3:
        return integre(QStringLiteral("BulletinDiagnotiqueJuin"), QStringLiteral("Épreuve diagnostique de juin"));
    case 4:
        return integre(niveauClasse == 1 || niveauClasse == 2 ? QStringLiteral("BulModulaire_1erDegre")
                                                              : QStringLiteral("BulModulaire_Standard"),
                       QStringLiteral("Rapport des unités d'apprentissage"));
    case 5:
        return integre(QStringLiteral("AttestationGardiennage"),
                       QStringLiteral("Attestation de compétences - Agent de gardiennage"));
    case 6:
        return integre(QStringLiteral("AttestationGardienPaix"),
                       QStringLiteral("Attestation de compétences - Gardien de la paix"));
    // Kind 0 and any number outside 1 to 6 end here. Model 12 gives the key "M12", and the empty
    // ModeleIntegre selects the model's own layout.
    default:
        // Keyed by the model's number: two models of one label stay apart.
        return TChoixModele{true, QStringLiteral("M%1").arg(modeleId), libelleModele, QString()};
    }
}
