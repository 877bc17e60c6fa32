/*
 * Checks, stores and reads back the points and competence levels pupils get in evaluations, and
 * sums them up for the report card. Typed points pass through VerifiePoints, then EnregistrePoints
 * stores them; AppliqueNiveau does the same for a level, and both get their row from
 * ResultatPourEcriture, which finds or creates it. The writing functions do not check the encoding
 * period themselves, so the caller must ask EcriturePermise first. They share the result list
 * loaded in the pupil, which may be released and read again during a write, so a result pointer
 * obtained earlier must not be used afterwards.
 */
#include "gradeentry/EvaluationsCompetences.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

const QString kMessageAucunePeriodeEncodage = QStringLiteral("Aucune période d'encodage n'est ouverte.");
const QString kMessageCoteIncorrecte =
    QStringLiteral("La cote introduite est incorrecte !\nVous pouvez indiquer NC pour Non Coté");
const QString kMessageConfirmeSuppressionResultat =
    QStringLiteral("Confirmez-vous la suppression de ce résultat ?");

namespace {

// POINTS holds ten characters.
constexpr int kLongueurPointsComp = 10;

// Takes an optional sign and digits with a decimal comma: "12", "12," and ",5" pass, while "1.5",
// "1e3" and a lone comma fail. valeur is left untouched when the form does not match.
bool CompNombre(const QString &texte, double &valeur)
{
    static const QRegularExpression forme(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)$"));
    if (!forme.match(texte).hasMatch())
        return false;
    bool ok = false;
    valeur = QString(texte).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(valeur);
}

TDatabase *CompBase(TDatabase *db)
{
    return db ? db : DataModule1->DBItm;
}

// Asks the database rather than the pupil's loaded list, which may not know a row added elsewhere.
bool CompResultatEnBase(const TEleve &eleve, int evaluationMatiereId)
{
    TQuery q(CompBase(nullptr));
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT EVALUATION_ELEVE_ID FROM EVALUATION_ELEVE WHERE ELEVE_ID = :iEleve AND "
                               "EVALUATION_MATIERE_ID = :iEvaluation"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve.ELEVE_ID);
    q.ParamByName(QStringLiteral("iEvaluation")).SetAsInteger(evaluationMatiereId);
    q.Open();
    return !q.Eof();
}

// The pupil's results read again, the one of the evaluation found there.
TEvaluationEleve *CompRelit(TEleve &eleve, int evaluationMatiereId)
{
    // Without the release, GetEvaluations would hand back the list already loaded. Result pointers
    // taken from the old list are no longer usable after this.
    eleve.ReleaseEvaluations();
    return eleve.GetEvaluations()->FindByEvaluation(evaluationMatiereId);
}

QString CompNombreTexte(double valeur)
{
    return QString::number(valeur, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

QString TitreNiveau(int niveau)
{
    return niveau >= 1 && niveau <= 4 ? TitresNiveaux().at(niveau - 1) : QString();
}

// Follows the order of TitresNiveaux, so level 1 is "AA" and "Maîtrisé", and level 4 "DA" and "Non
// acquis". The two lists must change together; any other level gives an empty text.
QString LegendeNiveau(int niveau)
{
    static const QStringList legendes{QStringLiteral("Maîtrisé"), QStringLiteral("Acquis"),
                                      QStringLiteral("En voie d'acquisition"), QStringLiteral("Non acquis")};
    return niveau >= 1 && niveau <= 4 ? legendes.at(niveau - 1) : QString();
}

const QStringList &TitresNiveaux()
{
    static const QStringList titres{QStringLiteral("AA"), QStringLiteral("A"), QStringLiteral("PA"),
                                    QStringLiteral("DA")};
    return titres;
}

TSaisiePoints VerifiePoints(const QString &saisie, int pointMax)
{
    TSaisiePoints r;
    // The point becomes a comma before any check, so "12.5" is accepted and returned as "12,5".
    const QString texte = QString(saisie).replace(QLatin1Char('.'), QLatin1Char(',')).trimmed();
    const QString code = texte.toUpper();
    // These entries carry no number and skip the range check. The typed case is kept: "nc" stays
    // "nc".
    if (texte.isEmpty() || code == QLatin1String("NC") || code == QLatin1String("A")) {
        r.Accepte = true;
        r.Texte = texte;
        return r;
    }
    double valeur = 0;
    // The length is that of the text to be stored: "0,123456789" is a valid number but has eleven
    // characters, so it is refused.
    if (!CompNombre(texte, valeur) || texte.size() > kLongueurPointsComp) {
        r.Avertissement = kMessageCoteIncorrecte;
        return r;
    }
    // Both bounds are allowed: with a maximum of 20, "20" passes and "20,5" does not.
    if (valeur < 0 || valeur > pointMax) {
        r.Avertissement = QStringLiteral("La cote introduite doit être comprise entre 0 et ") +
                          QString::number(pointMax);
        return r;
    }
    r.Accepte = true;
    r.Texte = texte;
    return r;
}

namespace {
// The grid's definition gives the model, card or not.
const TModeleBulletin *CompModele(TEleve &eleve)
{
    // A pupil without a grid, or a grid without a definition, gives null, which the two functions
    // below turn into -1.
    TGrille *grille = eleve.GetGrille();
    const TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
    return definition ? definition->Modele : nullptr;
}
} // namespace

int ModeleEleve(TEleve &eleve)
{
    const TModeleBulletin *modele = CompModele(eleve);
    return modele ? modele->Id : -1;
}

int TypeTotalEleve(TEleve &eleve)
{
    const TModeleBulletin *modele = CompModele(eleve);
    return modele ? modele->TYPE_TOTAL : -1;
}

int PeriodeOuverteEleve(TEleve &eleve, TDatabase *db)
{
    const int modele = ModeleEleve(eleve);
    if (modele < 0)
        return 0;
    // A negative answer is brought to 0, the same value as for a pupil without a model.
    return std::max(0, PeriodeOuverteEnBase(modele, db));
}

bool EcriturePermise(TEleve &eleve, bool administratif, int periodeAffichee, TDatabase *db)
{
    // Administrative users are let through before any period is looked up.
    if (administratif)
        return true;
    // The open period is looked up at each call, not remembered from when the window was filled.
    return TVerrouCompetences{false, PeriodeOuverteEleve(eleve, db), periodeAffichee}.Permis();
}

// Returns the pupil's result for the evaluation, creating and saving an empty one if there is
// none. It looks in the loaded list, then in the database, and only then inserts. The result stays
// in the pupil's list, and the caller still has to save its own change.
TEvaluationEleve *ResultatPourEcriture(TEleve &eleve, int evaluationMatiereId)
{
    TEvaluationsEleve *resultats = eleve.GetEvaluations();
    if (TEvaluationEleve *r = resultats->FindByEvaluation(evaluationMatiereId))
        return r;
    // Another workstation may have made it since the results were read: the
    // unique key allows one row, so that row takes our change.
    if (CompResultatEnBase(eleve, evaluationMatiereId))
        if (TEvaluationEleve *r = CompRelit(eleve, evaluationMatiereId))
            return r;
    auto *nouveau = new TEvaluationEleve;
    nouveau->EvaluationMatiereId = evaluationMatiereId;
    resultats->Add(nouveau);
    try {
        // Saved at once, before the caller fills it, so that a clash with another workstation
        // shows up here and not in the middle of the caller's change.
        resultats->Save();
    } catch (const EDistributor &) {
        // A row present now means another workstation inserted it between the check and the save,
        // so that row is used. If there is none, the save failed for another reason and the error
        // goes on to the caller.
        if (!CompResultatEnBase(eleve, evaluationMatiereId))
            throw;
        if (TEvaluationEleve *r = CompRelit(eleve, evaluationMatiereId))
            return r;
        throw;
    }
    return nouveau;
}

void EnregistrePoints(TEleve &eleve, int evaluationMatiereId, const QString &points)
{
    TEvaluationEleve *r = ResultatPourEcriture(eleve, evaluationMatiereId);
    // Fetched only after ResultatPourEcriture, which may have released the previous list.
    TEvaluationsEleve *resultats = eleve.GetEvaluations();
    // The text is stored as given; VerifiePoints has to be called beforehand.
    r->Points = points;
    resultats->Add(r);
    resultats->Save();
}

void AppliqueNiveau(TEleve &eleve, int evaluationMatiereId, int competenceMatiereId, std::uint8_t niveau)
{
    TEvaluationEleve *r = ResultatPourEcriture(eleve, evaluationMatiereId);
    TEvaluationEleveCompetences *niveaux = r->GetCompetences();
    TEvaluationEleveCompetence *c = niveaux->FindByCompetence(competenceMatiereId);
    // An existing level is changed in place, so a competence keeps a single entry per result. The
    // value of niveau is not checked here.
    if (!c) {
        c = new TEvaluationEleveCompetence;
        c->CompetenceMatiereId = competenceMatiereId;
    }
    c->Resultat = niveau;
    niveaux->Add(c);
    niveaux->Save();
}

bool RetireNiveau(TEleve &eleve, int evaluationMatiereId, int competenceMatiereId)
{
    // Looks only in the loaded results and creates nothing, unlike AppliqueNiveau. False means
    // there was no level to withdraw.
    TEvaluationEleve *r = eleve.GetEvaluations()->FindByEvaluation(evaluationMatiereId);
    if (!r || !r->GetCompetences()->FindByCompetence(competenceMatiereId))
        return false;
    r->RetireCompetence(competenceMatiereId);
    return true;
}

// Reading never creates a row: a missing result and a missing level both give kNiveauAucun.
std::uint8_t NiveauEleve(TEleve &eleve, int evaluationMatiereId, int competenceMatiereId)
{
    TEvaluationEleve *r = eleve.GetEvaluations()->FindByEvaluation(evaluationMatiereId);
    if (!r)
        return kNiveauAucun;
    const TEvaluationEleveCompetence *c = r->GetCompetences()->FindByCompetence(competenceMatiereId);
    return c ? c->Resultat : kNiveauAucun;
}

// Loads many pupils' levels in a few queries instead of one per pupil. The outer key is
// EVALUATION_ELEVE_ID, not the pupil, and the inner one the competence. A result without a level
// has no entry.
TNiveauxResultats NiveauxEleves(const QList<int> &eleveIds, int annee)
{
    // Keeps the IN list short: 70 pupils take three queries, of 32, 32 and 6. An empty list runs
    // none.
    constexpr int kParLot = 32;
    TNiveauxResultats niveaux;
    for (qsizetype debut = 0; debut < eleveIds.size(); debut += kParLot) {
        const QList<int> lot = eleveIds.mid(debut, kParLot);
        QStringList marques;
        for (qsizetype i = 0; i < lot.size(); ++i)
            marques << QStringLiteral(":iEleve%1").arg(i);
        TQuery q(CompBase(nullptr));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT n.EVALUATION_ELEVE_ID, n.COMPETENCE_MATIERE_ID, n.RESULTAT FROM "
                                   "EVALUATION_ELEVE_COMPETENCE n JOIN EVALUATION_ELEVE r ON r.EVALUATION_ELEVE_ID = "
                                   "n.EVALUATION_ELEVE_ID WHERE r.ANNEE_SCOLAIRE = :iAnnee AND r.ELEVE_ID IN (") +
                    marques.join(QStringLiteral(", ")) + QStringLiteral(")"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        // The names restart at 0 in each batch and must match the markers built above.
        for (qsizetype i = 0; i < lot.size(); ++i)
            q.ParamByName(QStringLiteral("iEleve%1").arg(i)).SetAsInteger(lot[i]);
        for (q.Open(); !q.Eof(); q.Next())
            niveaux[q.Fields(0).AsInteger()].insert(q.Fields(1).AsInteger(),
                                                    static_cast<std::uint8_t>(q.Fields(2).AsInteger()));
    }
    return niveaux;
}

QList<TLigneCompetence> LignesCompetences(const QList<TEvaluationMatiere *> &evaluations,
                                          const TCompetencesMatieres *competences)
{
    QList<TLigneCompetence> lignes;
    // A competence used by several evaluations gets one line, where it is first met.
    QSet<int> vues;
    for (TEvaluationMatiere *e : evaluations) {
        TEvaluationMatiereCompetences *liste = e->GetCompetences();
        for (int i = 0; liste && i < liste->Count(); ++i) {
            const int id = liste->GetItem(i)->CompetenceMatiereId;
            if (vues.contains(id))
                continue;
            vues.insert(id);
            TLigneCompetence l;
            l.CompetenceMatiereId = id;
            const TCompetenceMatiere *c = competences ? competences->FindById(id) : nullptr;
            if (c) {
                l.Texte = c->Numero + QLatin1Char(' ') + c->Libelle;
                // The pair must go before the single characters, or each Windows line end would
                // leave two spaces.
                l.Texte.replace(QLatin1String("\r\n"), QLatin1String(" "));
                l.Texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
                l.Texte.replace(QLatin1Char('\r'), QLatin1Char(' '));
            } else {
                // A competence not found in the list still gets its line, showing its id.
                l.Texte = QString::number(id);
            }
            lignes << l;
        }
    }
    // The order is that of the text, not of the numbers: a line starting with "10" comes before
    // one starting with "2". Equal texts keep the order in which they were met.
    std::stable_sort(lignes.begin(), lignes.end(),
                     [](const TLigneCompetence &a, const TLigneCompetence &b) { return a.Texte < b.Texte; });
    return lignes;
}

QString PointsRamenes(double coteTotale, double points, double maxima)
{
    // Nothing to scale from: an empty text, and no division by zero.
    if (maxima <= 0)
        return {};
    const double v = coteTotale * points / maxima;
    // The tolerance absorbs floating-point error, so a whole result shows no decimals. With a
    // total of 20, 15 out of 25 gives "12" and 14 out of 25 gives "11,20".
    if (std::abs(v - std::round(v)) < 1e-9)
        return QString::number(static_cast<qint64>(std::llround(v)));
    return CompNombreTexte(v);
}

TDetailCompetences DetailCompetences(TEleve &eleve, TEvaluationsMatiere &evaluations, int professeurId,
                                     int periodeNum, int matiereId, TBulletinEleveMatiere *ligne,
                                     double coteTotale)
{
    TDetailCompetences d;
    // Scaling by 1 over 1 only formats the number: 20 gives "20" and 12.5 gives "12,50".
    d.CoteTotale = PointsRamenes(1, coteTotale, 1);
    if (ligne) {
        d.Remarques = ligne->GetRemarques();
        // toInt gives 0 for text that is not a number, so anything but 1 to 4 ends as 0.
        const int code = ligne->COTE_3.trimmed().toInt();
        d.Cote3 = code >= 1 && code <= 4 ? code : 0;
    }
    QList<TEvaluationMatiere *> liste;
    evaluations.ListeEvaluations(periodeNum, matiereId, eleve.CLASSE_CODE, eleve.SOUS_CLASSE, professeurId,
                                 liste);
    TEvaluationsEleve *resultats = eleve.GetEvaluations();
    double points = 0;
    double maxima = 0;
    for (TEvaluationMatiere *e : liste) {
        if (!e->HasPointsPart())
            continue;
        const TEvaluationEleve *r = resultats->FindByEvaluation(e->Id);
        double valeur = 0;
        // A missing result, "NC", "A" or an empty entry leaves the maximum out too, so it does not
        // count as a zero. With 8 out of 10 and an "NC" out of 20, a total of 20 gives "16".
        if (!r || !CompNombre(r->Points.trimmed(), valeur))
            continue;
        points += valeur;
        maxima += e->PointMax;
    }
    // If no evaluation counted, maxima is still 0 and the text stays empty.
    d.Points = PointsRamenes(coteTotale, points, maxima);
    // The levels are counted through the report card line, so without one d.Niveaux keeps its
    // initial values.
    if (ligne)
        resultats->CompteResultatsCompetences(ligne, periodeNum, d.Niveaux[0], d.Niveaux[1], d.Niveaux[2],
                                              d.Niveaux[3]);
    return d;
}
