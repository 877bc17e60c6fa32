/*
 * Turns a list of pupils into ordered name and value pairs for printing their report cards for one
 * period. ComposeBulletins drives the work: it loads the evaluations, results, levels and
 * competence counts of the whole batch into one TEvaluationsImpression, then handles the pupils
 * one by one. For a pupil, CarteImpression copies the model objects into plain values, and
 * VariablesBulletin joins these with the figures Chiffres computes from the loaded data. The
 * pupil's cached data is released once his variables are built or he is skipped, unless he is the
 * pupil on display. Pupils without a card or without the period are collected by name, and
 * NoteElevesOmis words the message about them.
 */
#include "gradeentry/ImpressionBulletinCompetence.h"

#include "absences/Class_Absences.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSet>

#include <cmath>
#include <map>

namespace ImpressionBulletinCompetence {

namespace {

// The 0x1f separator keeps neighbouring parts apart: class "1A" with sub-class "B" and class "1"
// with sub-class "AB" would otherwise give the same key. Evaluations are stored and looked up
// through this one function, so a change here applies to both sides.
QString CleGroupeImp(const QString &classe, const QString &sousClasse, int matiereId)
{
    return classe + QChar(0x1f) + sousClasse + QChar(0x1f) + QString::number(matiereId);
}

QString CleCompetencesImp(const QString &codeEtude, int matiereId)
{
    return codeEtude + QChar(0x1f) + QString::number(matiereId);
}

// The pupil takes the high 32 bits and the evaluation the low 32: pupil 2 with evaluation 5 gives
// 2 × 4294967296 + 5 = 8589934597. The quint32 cast stops a negative evaluation number from
// extending its sign over the pupil's half.
qint64 CleResultatImp(int eleveId, int evaluationId)
{
    return (qint64(eleveId) << 32) | quint32(evaluationId);
}

// Decides whether points count as a result, not whether they are a number: "A" counts here, while
// " nc " and blanks do not.
bool PointsEncodesImp(const QString &points)
{
    const QString p = points.trimmed().toUpper();
    return !p.isEmpty() && p != QLatin1String("NC");
}

// The comparison is on the exact formatted text, so an empty or differently written value gives an
// empty code, and VariablesBulletin then leaves the CODE variable out.
QString CodeIconeImp(const QString &glob)
{
    if (glob == QLatin1String("1"))
        return QStringLiteral("v");
    if (glob == QLatin1String("2"))
        return QStringLiteral("u");
    if (glob == QLatin1String("3"))
        return QStringLiteral("n");
    if (glob == QLatin1String("4"))
        return QStringLiteral("l");
    return {};
}

// A count of zero prints as a blank.
QString SiNonNulImp(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

// Bound IN lists of pupils, so that no statement carries more values than
// both drivers take.
constexpr int kElevesParLecture = 1000;

// Builds ":iE0,:iE1,..." for an IN list. LieElevesImp binds the same names by position, so both
// must be given the same batch size and keep the same prefix.
QString ListeParametresImp(int n)
{
    QStringList noms;
    for (int i = 0; i < n; ++i)
        noms << QStringLiteral(":iE%1").arg(i);
    return noms.join(QLatin1Char(','));
}

void LieElevesImp(TQuery &q, const QList<int> &eleves)
{
    for (int i = 0; i < eleves.size(); ++i)
        q.ParamByName(QStringLiteral("iE%1").arg(i)).SetAsInteger(eleves[i]);
}

// Finds the sub-subject the pupil follows through the religion or language code of his studies.
// The class list of the card is preferred, with the subject's own owner as the fallback. Null
// means there is no list, no subject, or a subject of another kind.
const TMatiereClasse *SousMatiereLieeImp(TBulletinEleve *bulletin, const TMatiereClasse *mc, TEleve *eleve)
{
    const TMatieresClasse *liste = bulletin->MatieresClasse ? bulletin->MatieresClasse : mc->Owner;
    const TMatiere *s = mc->Matiere;
    if (!liste || !s)
        return nullptr;
    if (s->TYPE_MATIERE == kMatiereReligion)
        return liste->FindSousMatiereParLien(kMatiereReligion, 0, eleve->GetEtude().CODE_RELIGION);
    // The range test also protects the array access below: sub-type 2 reads codes[1], the second
    // language, and a value outside 1 to 3 would index past the array.
    if (s->TYPE_MATIERE == kMatiereLangue && s->TYPE_SOUSMATIERE >= 1 && s->TYPE_SOUSMATIERE <= 3) {
        const tEtudeEleve etude = eleve->GetEtude();
        const QString codes[] = {etude.CODE_LANGUE, etude.CODE_LANGUE_2, etude.CODE_LANGUE_3};
        return liste->FindSousMatiereParLien(kMatiereLangue, s->TYPE_SOUSMATIERE,
                                             codes[s->TYPE_SOUSMATIERE - 1]);
    }
    return nullptr;
}

} // namespace

// Teacher mode wins over the other two arguments, and the session matters only in deliberation,
// where five of the ten titles take the suffix.
QStringList NomsRapports(bool modeProfesseur, bool deliberation, int session)
{
    if (modeProfesseur)
        return {};
    if (!deliberation)
        return {QStringLiteral("Bulletin de 1re période"), QStringLiteral("Bulletin de 2e période"),
                QStringLiteral("Bulletin de 3e période"), QStringLiteral("Bulletin de juin")};
    const QString s = session == 2 ? QStringLiteral(" (2e session)") : QString();
    return {QStringLiteral("Décision de fin d'année") + s,
            QStringLiteral("Attestations d'orientation") + s,
            QStringLiteral("Procès verbal de délibération") + s,
            QStringLiteral("Registre préparatoire aux délibérations"),
            QStringLiteral("Liste des élèves en échec annuel"),
            QStringLiteral("Liste des élèves en échec dans plus de 70% des heures"),
            QStringLiteral("Registre officiel des délibérations"),
            QStringLiteral("Liste des professeurs"),
            QStringLiteral("Liste des résultats") + s,
            QStringLiteral("Liste des résultats par matricule") + s};
}

// ------------------------------------------------------------ evaluations

void TEvaluationsImpression::AjouteEvaluation(const TEvaluation &evaluation)
{
    // The size is read before the append below, so it is the index the new evaluation will have.
    // Swapping the two statements would shift the indexes by one. Indexes stay valid when the list
    // grows, which pointers to its elements would not.
    m_parGroupe[CleGroupeImp(evaluation.ClasseCode, evaluation.SousClasse, evaluation.MatiereId)]
        << int(m_evaluations.size());
    m_evaluations << evaluation;
}

void TEvaluationsImpression::AjouteResultat(int eleveId, int evaluationId, const QString &points)
{
    // Only the points are set, so levels already stored under the key survive and results and
    // levels may be added in either order. A second call for the same pair replaces the points.
    m_resultats[CleResultatImp(eleveId, evaluationId)].Points = points;
}

void TEvaluationsImpression::AjouteNiveau(int eleveId, int evaluationId, int competenceId, int niveau)
{
    TResultat &r = m_resultats[CleResultatImp(eleveId, evaluationId)];
    // Set before the range test, so that a row with level 0 still makes the evaluation count as
    // encoded in Chiffres.
    r.Niveaux = true;
    if (niveau < 1 || niveau > 4)
        return;
    // Rows are tallied by level, but competences are kept once: two rows for the same competence
    // with levels 2 and 3 add one to each tally and a single entry to Evaluees.
    ++r.Compte[niveau - 1];
    if (!r.Evaluees.contains(competenceId))
        r.Evaluees << competenceId;
}

void TEvaluationsImpression::AjouteCompetence(const QString &codeEtude, int matiereId)
{
    ++m_competences[CleCompetencesImp(codeEtude, matiereId)];
}

// Fills the object from four reads: evaluations by class, then points and levels by batch of
// pupils, then competences by study code. The class codes serve as the study codes too.
TEvaluationsImpression TEvaluationsImpression::Lit(int annee, const QList<int> &eleves,
                                                   const QStringList &codesClasse, bool obsoletes)
{
    TEvaluationsImpression e;
    const QSet<QString> classes(codesClasse.begin(), codesClasse.end());
    // Without a class the IN list would be empty, which is not valid SQL, so the statement is
    // skipped.
    if (!classes.isEmpty()) {
        TQueryInternal q;
        q.SetRequestLive(false);
        QStringList noms;
        for (int i = 0; i < classes.size(); ++i)
            noms << QStringLiteral(":sC%1").arg(i);
        q.SQL().Add(QStringLiteral("SELECT EVALUATION_MATIERE_ID, MATIERE_ID, PERIODE_NUM, POINT_MAX, "
                                   "TYPE_EVALUATION, CLASSE_CODE, SOUS_CLASSE FROM EVALUATION_MATIERE WHERE "
                                   "ANNEE_SCOLAIRE = :iAnnee AND CLASSE_CODE IN (") +
                    noms.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY EVALUATION_MATIERE_ID"));
        // The set is not modified between naming and binding, so there are exactly as many values
        // as markers. Their order does not matter, since all are compared with the same column.
        int n = 0;
        for (const QString &classe : classes)
            q.ParamByName(QStringLiteral("sC%1").arg(n++)).SetAsString(classe);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.Open();
        while (!q.Eof()) {
            TEvaluation ev;
            ev.Id = q.Fields(0).AsInteger();
            ev.MatiereId = q.Fields(1).AsInteger();
            ev.PeriodeNum = q.Fields(2).AsInteger();
            ev.PointMax = q.Fields(3).AsInteger();
            ev.Type = std::uint8_t(q.Fields(4).AsInteger());
            ev.ClasseCode = q.Fields(5).AsString();
            // A NULL sub-class is the class without sub-class, as the pupils' empty one.
            ev.SousClasse = q.Fields(6).AsString();
            e.AjouteEvaluation(ev);
            q.Next();
        }
    }
    // 2,500 pupils are read as 1,000, 1,000 and 500, mid() shortening the last batch. An empty
    // list runs no statement.
    for (int debut = 0; debut < eleves.size(); debut += kElevesParLecture) {
        const QList<int> lot = eleves.mid(debut, kElevesParLecture);
        const QString dans = ListeParametresImp(int(lot.size()));
        TQueryInternal r;
        r.SetRequestLive(false);
        r.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID, EVALUATION_MATIERE_ID, POINTS FROM EVALUATION_ELEVE WHERE "
                           "ANNEE_SCOLAIRE = :iAnnee AND ELEVE_ID IN (") +
            dans + QLatin1Char(')'));
        r.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        LieElevesImp(r, lot);
        r.Open();
        while (!r.Eof()) {
            e.AjouteResultat(r.Fields(0).AsInteger(), r.Fields(1).AsInteger(), r.Fields(2).AsString());
            r.Next();
        }
        // Level rows carry only the result's identifier; the join brings back the pupil and
        // evaluation that form the key, so levels land in the same entry as the points read above.
        TQueryInternal n;
        n.SetRequestLive(false);
        n.SQL().Add(
            QStringLiteral("SELECT ee.ELEVE_ID, ee.EVALUATION_MATIERE_ID, c.COMPETENCE_MATIERE_ID, "
                           "c.RESULTAT FROM EVALUATION_ELEVE_COMPETENCE c JOIN EVALUATION_ELEVE ee ON "
                           "ee.EVALUATION_ELEVE_ID = c.EVALUATION_ELEVE_ID WHERE ee.ANNEE_SCOLAIRE = "
                           ":iAnnee AND ee.ELEVE_ID IN (") +
            dans + QLatin1Char(')'));
        n.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        LieElevesImp(n, lot);
        n.Open();
        while (!n.Eof()) {
            e.AjouteNiveau(n.Fields(0).AsInteger(), n.Fields(1).AsInteger(), n.Fields(2).AsInteger(),
                           n.Fields(3).AsInteger());
            n.Next();
        }
    }
    const TCompetencesMatieresReduite2 competences(QStringList(classes.begin(), classes.end()), obsoletes);
    for (int i = 0; i < competences.Count(); ++i) {
        const TCompetenceMatiere *c = competences.GetItem(i);
        if (obsoletes || !c->Obsolete)
            e.AjouteCompetence(c->CodeEtude, c->MatiereId);
    }
    return e;
}

// Looks up without creating an entry; null means nothing was loaded for the pair. The pointer
// refers into the hash, so it must not be kept across a later Ajoute call.
const TEvaluationsImpression::TResultat *TEvaluationsImpression::Resultat(int eleveId, int evaluationId) const
{
    const auto it = m_resultats.constFind(CleResultatImp(eleveId, evaluationId));
    return it == m_resultats.cend() ? nullptr : &*it;
}

// Walks the evaluations of the card's class, sub-class and the subject once, feeding two separate
// sets of figures: those on points and those on competences. An evaluation can contribute to both,
// to one or to neither. An unknown group returns zeros and an empty mark.
TEvaluationsImpression::TChiffres TEvaluationsImpression::Chiffres(const TCarteImpression &carte,
                                                                   int matiereId, double maximum) const
{
    TChiffres c;
    const auto groupe = m_parGroupe.constFind(CleGroupeImp(carte.ClasseCode, carte.SousClasse, matiereId));
    if (groupe == m_parGroupe.cend())
        return c;
    // Single precision, as the marks were always computed.
    float somme = 0.0F;
    int totalPoints = 0;
    QSet<int> evaluees;
    for (int i : *groupe) {
        const TEvaluation &e = m_evaluations[i];
        const TResultat *r = Resultat(carte.EleveId, e.Id);
        // Strict equality here, whereas the competence test below also accepts period 0. On a card
        // for period 2, a period 0 evaluation therefore adds levels but does not raise the "x de
        // y" total.
        if (e.PeriodeNum == carte.PeriodeNum) {
            ++c.Total;
            if (r && (PointsEncodesImp(r->Points) || r->Niveaux))
                ++c.Encodees;
            double points = 0;
            // The maximum is added only together with a number that could be read, so an
            // evaluation without a numeric mark neither raises nor lowers the pupil's result.
            if (r && EvalNumbers::ReadNumber(r->Points, &points, true)) {
                totalPoints += e.PointMax;
                somme += static_cast<float>(points);
            }
        }
        if ((e.Type == 1 || e.Type == 3) && (e.PeriodeNum == 0 || e.PeriodeNum == carte.PeriodeNum)) {
            // Set before looking at the pupil's result: it tells that the subject has competence
            // evaluations, even if he has no level yet. VariablesBulletin relies on this to choose
            // between a subject and its linked one.
            c.AvecCompetences = true;
            if (r) {
                for (int k = 0; k < 4; ++k)
                    c.Niveaux[k] += r->Compte[k];
                for (int competence : r->Evaluees)
                    evaluees.insert(competence);
            }
        }
    }
    // The set spans all the evaluations of the loop: a competence given a level in two of them
    // counts twice in Niveaux but once here.
    c.Evaluees = int(evaluees.size());
    // Prevents a division by zero and leaves the mark empty when nothing was marked. With 12 out
    // of 20 and 7 out of 10 on a maximum of 50, the value passed to ArrondiDemiPoint is 19 / 30 ×
    // 50, about 31.67.
    if (totalPoints > 0)
        c.Cote = EvalNumbers::FormatGeneral(
            ArrondiDemiPoint(somme / static_cast<float>(totalPoints) * static_cast<float>(maximum)), 15);
    return c;
}

int TEvaluationsImpression::NombreCompetences(const QString &codeEtude, int matiereId) const
{
    // value() gives 0 for an unknown pair, which the caller takes as a cue to try the linked
    // subject.
    return m_competences.value(CleCompetencesImp(codeEtude, matiereId));
}

// ------------------------------------------------------------ variables

TVariables VariablesBulletin(const TCarteImpression &carte, const TEvaluationsImpression &evaluations)
{
    // Pairs are appended in a fixed order, and names are made unique by a series prefix and a line
    // number. Renaming one breaks any layout that refers to it.
    TVariables v;
    auto pose = [&v](const QString &nom, const QString &valeur) { v.append({nom, valeur}); };
    pose(QStringLiteral("NomEleve"), carte.Nom.toUpper());
    pose(QStringLiteral("PrenomEleve"), carte.Prenom);
    pose(QStringLiteral("Classe"), carte.Classe);
    // Left out altogether when the pupil has no class teacher, unlike the other header variables,
    // which are written even when empty.
    if (carte.Titulaire)
        pose(QStringLiteral("Titulaire"), *carte.Titulaire);
    pose(QStringLiteral("AnneeScolaire"), carte.AnneeScolaire);
    pose(QStringLiteral("NomPeriode"), carte.NomPeriode);

    // The two series are numbered independently: lines of types 0, 1, 0 become MAT1, ACT1, MAT2.
    int matieres = 0, activites = 0;
    QString remarques;
    // The decimals of the period maximum are dropped before marks are scaled: 50.75 gives marks
    // out of 50.
    const double maximum = std::trunc(carte.CoteTotale);
    for (const TLigneImpression &l : carte.Lignes) {
        QString x, y;
        int n = 0;
        if (l.TypeMatiereClasse == 1) {
            x = QStringLiteral("ACT");
            y = QStringLiteral("ACTPRO");
            n = ++activites;
        } else {
            // Another type continues the subjects' series with its own number,
            // rather than overwrite the line before it.
            x = QStringLiteral("MAT");
            y = QStringLiteral("PRO");
            n = ++matieres;
        }
        // The number sits between prefix and suffix: the second subject gives MAT2, PRO2,
        // MAT2GLOB, MAT2RES and so on.
        const QString px = x + QString::number(n);
        pose(px, l.Libelle);
        pose(y + QString::number(n), l.Professeurs);
        pose(px + QStringLiteral("GLOB"), l.Cote3);
        if (const QString code = CodeIconeImp(l.Cote3); !code.isEmpty())
            pose(px + QStringLiteral("CODE"), code);

        // A group subject without evaluations of its own shows those of the
        // sub-subject the pupil follows.
        const TEvaluationsImpression::TChiffres propres = evaluations.Chiffres(carte, l.MatiereId, maximum);
        const TEvaluationsImpression::TChiffres liees =
            l.MatiereLieeId ? evaluations.Chiffres(carte, l.MatiereLieeId, maximum)
                            : TEvaluationsImpression::TChiffres{};
        // The fallback to the linked subject is decided separately for the three groups of
        // figures: here by the evaluations of the period, below by the presence of competence
        // evaluations, then by the number of competences. A subject can thus show its own points
        // and the linked subject's levels.
        const auto &eval = propres.Total == 0 && l.MatiereLieeId ? liees : propres;
        pose(px + QStringLiteral("TOTEVAL"),
             eval.Total == 0
                 ? QString()
                 : QString::number(eval.Encodees) + QStringLiteral(" de ") + QString::number(eval.Total));
        pose(px + QStringLiteral("RES"), eval.Cote);
        pose(px + QStringLiteral("RESECHEC"), QStringLiteral("0"));

        const auto &niveaux = !propres.AvecCompetences && l.MatiereLieeId ? liees : propres;
        pose(px + QStringLiteral("MAIT1"), SiNonNulImp(niveaux.Niveaux[0]));
        pose(px + QStringLiteral("ACQU1"), SiNonNulImp(niveaux.Niveaux[1]));
        pose(px + QStringLiteral("ENCO1"), SiNonNulImp(niveaux.Niveaux[2]));
        pose(px + QStringLiteral("NACQ1"), SiNonNulImp(niveaux.Niveaux[3]));

        // The card's class code is passed as the study code, matching the codes given to Lit.
        int competences = evaluations.NombreCompetences(carte.ClasseCode, l.MatiereId);
        int evalues = propres.Evaluees;
        if (competences == 0 && l.MatiereLieeId) {
            competences = evaluations.NombreCompetences(carte.ClasseCode, l.MatiereLieeId);
            // Switched together with the total, so that both numbers of "3 de 8" speak of the same
            // subject.
            evalues = liees.Evaluees;
        }
        pose(px + QStringLiteral("TOTCOMP"),
             competences == 0
                 ? QString()
                 : QString::number(evalues) + QStringLiteral(" de ") + QString::number(competences));
        // Remarks made only of blanks are skipped; the others keep their text as it is, prefixed
        // with the subject's label and ended by a line break.
        if (!l.Remarques.trimmed().isEmpty())
            remarques += l.Libelle + QStringLiteral(" : ") + l.Remarques + QLatin1Char('\n');
    }
    pose(QStringLiteral("REMMAT"), remarques);
    pose(QStringLiteral("REMTITULAIRE"), carte.CommentaireTitulaire);
    // Zeros are printed as "0" here, unlike the level counts, which go blank.
    pose(QStringLiteral("ABSJUS"), QString::number(carte.AbsencesJustifiees));
    pose(QStringLiteral("ABSNJUS"), QString::number(carte.AbsencesNonJustifiees));
    pose(QStringLiteral("RET"), QString::number(carte.Retards));
    return v;
}

// ------------------------------------------------------------ from the model

std::optional<TCarteImpression> CarteImpression(TEleve *eleve, TBulletinEleve *bulletin, int periode,
                                                TEcole *ecole)
{
    // Copies what the card needs into plain values, so that VariablesBulletin works without
    // touching the model objects.
    TBulletinElevePeriode *p = bulletin->GetPeriodes()->GetByNum(periode);
    if (!p)
        return std::nullopt;
    TCarteImpression c;
    c.EleveId = eleve->ELEVE_ID;
    c.Nom = eleve->NOM;
    c.Prenom = eleve->PRENOM;
    c.Classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
    if (TProfesseur *titulaire = eleve->GetTitulaire())
        c.Titulaire = titulaire->GetDisplayName();
    // Without a school the label is built from the pupil's year: 2023 gives "2023 - 2024".
    c.AnneeScolaire = ecole ? ecole->GetLibelleAnneeScolaire()
                            : QString::number(eleve->AnneeScolaire) + QStringLiteral(" - ") +
                                  QString::number(eleve->AnneeScolaire + 1);
    c.NomPeriode = p->GetLibelle();
    c.CommentaireTitulaire = p->GetCommentaireTitulaire();
    c.PeriodeNum = periode;
    c.CoteTotale = p->GetCoteTotale();
    c.ClasseCode = eleve->CLASSE_CODE;
    c.SousClasse = eleve->SOUS_CLASSE;
    TBulletinEleveMatieres *lignes = p->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        TLigneImpression l;
        l.Libelle = ligne->GetLibelleMatiere();
        ligne->GetProfesseurs(l.Professeurs);
        ligne->GetCote3Formatee(l.Cote3);
        l.Remarques = ligne->GetRemarques();
        // A line without a class subject keeps type 0 and subject 0, so it is still printed in the
        // MAT series.
        if (const TMatiereClasse *mc = ligne->MatiereClasse) {
            l.TypeMatiereClasse = mc->TYPE_MATIERE;
            l.MatiereId = mc->Matiere ? mc->Matiere->Id : 0;
            if (const TMatiereClasse *liee = SousMatiereLieeImp(bulletin, mc, eleve); liee && liee->Matiere)
                l.MatiereLieeId = liee->Matiere->Id;
        }
        c.Lignes << l;
    }
    const TDateTime debut = p->GetDateDebut();
    const TDateTime fin = p->GetDateFin();
    // A start date of 0 stands for no date. With missing or reversed dates the three counts stay
    // at 0 and the absences are not loaded at all.
    if (debut.Value() != 0 && fin >= debut) {
        TAbsences *absences = eleve->GetAbsences();
        c.AbsencesJustifiees = absences->CountHalfDaysJustified(debut, fin);
        c.AbsencesNonJustifiees = absences->CountHalfDaysUnjustified(debut, fin);
        c.Retards = absences->CountLateArrivals(debut, fin);
    }
    return c;
}

namespace {

// The card of the pupil, or null when he has none (no card, no model
// assigned to his grid).
TBulletinEleve *CarteEleveImp(TEleve *eleve)
{
    // Only these two exceptions mean that the pupil has no card; others, such as a database error,
    // go up to the caller instead of passing for a missing card.
    try {
        return eleve->GetBulletin();
    } catch (const ENoBulletinEleve &) {
        return nullptr;
    } catch (const ENoModeleBulletinAssigned &) {
        return nullptr;
    }
}

// Drops the pupil's cached data so that memory does not grow with the number of pupils printed.
// The displayed pupil is spared because his cached objects may still be in use. Pointers obtained
// from the pupil's card must not be used after this call.
void LibereEleveImp(TEleve *eleve, const TEleve *eleveAffiche)
{
    if (eleve == eleveAffiche)
        return;
    eleve->ReleaseEvaluations();
    eleve->ReleaseBulletins();
    eleve->ReleaseAbsences();
}

} // namespace

// Every way out of the loop for a pupil, printed or skipped, goes through LibereEleveImp; a new
// early exit must do the same. The results keep model pointers after the cards are released, so
// they rely on the models outliving them.
TResultatImpression ComposeBulletins(const TDemandeImpression &demande)
{
    TResultatImpression resultat;
    if (demande.Eleves.isEmpty())
        return resultat;
    QStringList codes;
    QList<int> ids;
    for (TEleve *e : demande.Eleves) {
        if (!codes.contains(e->CLASSE_CODE))
            codes << e->CLASSE_CODE;
        ids << e->ELEVE_ID;
    }
    // The first pupil's school year is used for the whole batch, so the pupils must belong to the
    // same year. Retired competences are counted when the school is on a past year.
    const TEvaluationsImpression evaluations = TEvaluationsImpression::Lit(
        demande.Eleves.first()->AnneeScolaire, ids, codes, demande.Ecole && demande.Ecole->AnneePassee);

    // With a single pupil this is 0 and the grouped loading is skipped; his data is read when
    // first asked for.
    const int dernier = int(demande.Eleves.size()) - 1;
    // The cards are read together (a few statements for each class
    // definition and 32 pupils), with the printed period's lines only; then
    // the absences once for each period's dates, whose read takes every row
    // of those days.
    if (dernier > 0) {
        PrechargeBulletins(demande.Eleves, demande.Periode);
        // Pupils are grouped by exact start and end dates, since models may date the same period
        // differently: two calendars mean two absence reads. The date test matches the one in
        // CarteImpression, so absences are loaded only where they will be counted.
        std::map<std::pair<double, double>, QList<TEleve *>> parDates;
        for (TEleve *e : demande.Eleves) {
            TBulletinEleve *b = CarteEleveImp(e);
            TBulletinElevePeriode *p = b ? b->GetPeriodes()->GetByNum(demande.Periode) : nullptr;
            if (p && p->GetDateDebut().Value() != 0 && p->GetDateFin() >= p->GetDateDebut())
                parDates[{p->GetDateDebut().Value(), p->GetDateFin().Value()}] << e;
        }
        for (const auto &[dates, eleves] : parDates)
            PrechargeAbsences(eleves, TDateTime(dates.first), TDateTime(dates.second));
    }
    for (int i = 0; i <= dernier; ++i) {
        TEleve *eleve = demande.Eleves[i];
        // Called before the checks below, so skipped pupils also move the progress forward.
        if (demande.Progression)
            demande.Progression(i, dernier, eleve->GetNomPrenom());
        TBulletinEleve *bulletin = CarteEleveImp(eleve);
        if (!bulletin) {
            resultat.SansBulletin << eleve->GetNomPrenom();
            LibereEleveImp(eleve, demande.EleveAffiche);
            continue;
        }
        TModeleBulletin *modele = bulletin->GetModeleBulletin();
        if (!modele || modele->GetLayout().isEmpty()) {
            LibereEleveImp(eleve, demande.EleveAffiche);
            continue;
        }
        // The variables are built from this copy before the pupil's data is released.
        const std::optional<TCarteImpression> carte =
            CarteImpression(eleve, bulletin, demande.Periode, demande.Ecole);
        if (!carte) {
            resultat.SansPeriode << eleve->GetNomPrenom();
            LibereEleveImp(eleve, demande.EleveAffiche);
            continue;
        }
        // A model shared by several pupils is listed once, and only when at least one card uses
        // it.
        if (!resultat.Modeles.contains(modele))
            resultat.Modeles << modele;
        resultat.Bulletins.append({modele, eleve->GetNomPrenom(), VariablesBulletin(*carte, evaluations)});
        LibereEleveImp(eleve, demande.EleveAffiche);
    }
    return resultat;
}

// Puts the two groups of names in separate paragraphs, missing period first. The period number is
// inserted before the names are appended, so a "%" in a name is not taken as a marker.
QString NoteElevesOmis(const TResultatImpression &resultat, int periode)
{
    QStringList parties;
    if (!resultat.SansPeriode.isEmpty())
        parties << QStringLiteral("Ces élèves n'ont pas de période %1 dans leur bulletin et n'ont pas été "
                                  "imprimés :\n")
                           .arg(periode) +
                       resultat.SansPeriode.join(QLatin1Char('\n'));
    if (!resultat.SansBulletin.isEmpty())
        parties << QStringLiteral("Ces élèves n'ont pas de bulletin et n'ont pas été imprimés :\n") +
                       resultat.SansBulletin.join(QLatin1Char('\n'));
    // With no part to join this gives an empty string, and a single part gets no blank line.
    return parties.join(QStringLiteral("\n\n"));
}

} // namespace ImpressionBulletinCompetence
