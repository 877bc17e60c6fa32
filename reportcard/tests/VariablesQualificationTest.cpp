// The variables of the qualification, training-year and specialised cards,
// the decision texts, the integrated tests, the units and the company
// pathway, against golden/ and small tables.

#include "reportcard/tests/VariablesFixture.h"

#include "internships/Class_EpreuvesCertificatives.h"
#include "model/evaluation/Class_DecisionsEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "reportcard/VariablesBulletin.h"

#include <functional>

using namespace BulletinsBuilder;

namespace {

// These identifiers serve as subject identifiers and, in the current year, as class-subject
// identifiers too. Earlier years add a shift of 1000 or 2000 to get their own class subjects, so
// 9401 becomes 10401 or 11401. Keep the values within a span smaller than 1000, otherwise the rows
// of two years could share a key.
enum : int {
    kQMaths = 9401,
    kQPratique = 9402,
    kQSport = 9403,
    kQAtelier = 9404,
    kQFrancais = 9405,
    kQLogo = 9406,
    kQSuivi = 9407,
};

const Matiere kQMathsM{kQMaths, QStringLiteral("Mathématiques"), 0, 0, {}, {}};
const Matiere kQPratiqueM{kQPratique, QStringLiteral("Pratique professionnelle"), 0, 0, {}, {}};
const Matiere kQSportM{kQSport, QStringLiteral("Éducation physique"), 1, 0, {}, {}};
const Matiere kQAtelierM{kQAtelier, QStringLiteral("Atelier"), 0, 0, {}, {}};
const Matiere kQFrancaisM{kQFrancais, QStringLiteral("Français"), 0, 0, {}, {}};
const Matiere kQLogoM{kQLogo, QStringLiteral("Logopédie"), 12, 0, {}, {}};
const Matiere kQSuiviM{kQSuivi, QStringLiteral("Suivi interne"), 10, 0, {}, {}};

// Base of the tests that need a renamed class or cards of earlier years. The usual order is to
// rename the class, insert subjects and models, build the earlier cards with AnneeAnterieure, and
// only then call Prepare, which loads the current pupil and card into `eleve` and `carte`. Grades
// set after that live in memory, and the fillers read them there without a save.
class VariablesQualification : public VariablesFixture
{
protected:
    // Every table's rows of a class code take another code (the qualifying
    // codes the rules compare).
    static void RenommeClasse(const QString &ancien, const QString &nouveau)
    {
        // The tables come from the schema instead of a fixed list, so a new table with a
        // CLASSE_CODE column is renamed as well. Only columns of that exact name change: EI_CLASSE
        // keeps its class in CODE_CLASSE and BULLETIN_CLASSE in CODEETUDE. Callers therefore
        // rename first and create definitions afterwards, under the new code.
        for (const SchemaModule &m : Schema::Modules()) {
            if (m.database != QLatin1String("dbitm"))
                continue;
            for (const TableDef &t : m.tables) {
                // A table without the column has to be skipped, because the UPDATE would fail on
                // an unknown column name. The table name is put into the text, as SQL takes no
                // parameter there, while both codes are bound as parameters.
                bool colonne = false;
                for (const ColumnDef &c : t.columns)
                    colonne = colonne || c.name == QLatin1String("CLASSE_CODE");
                if (!colonne)
                    continue;
                TQueryInternal q;
                q.SQL().Add(
                    QStringLiteral("UPDATE %1 SET CLASSE_CODE = :sNouveau WHERE CLASSE_CODE = :sAncien")
                        .arg(t.name));
                q.ParamByName(QStringLiteral("sNouveau")).SetAsString(nouveau);
                q.ParamByName(QStringLiteral("sAncien")).SetAsString(ancien);
                q.ExecSQL();
            }
        }
    }

    // The pupil's study row of an earlier year in `classe`, its class
    // subjects (identifiers shifted by `decalage`) and his card of that
    // model, graded by `note` and saved.
    void AnneeAnterieure(int id, int annee, const QString &classe, const Modele &modele,
                         const QList<Matiere> &matieres, const QList<int> &types, int decalage,
                         const std::function<void(TBulletinEleve *)> &note)
    {
        // The grid code is borrowed from a pupil who is in `classe` in the current data. The class
        // must therefore still have one under that name: once "6G" has been renamed, for example,
        // it can no longer serve as an earlier class.
        const QString grilleAvant = GrilleDe(EleveDe(classe));
        // The two lists build an INSERT ... SELECT that copies the pupil's current study row. A
        // column that is not overridden selects itself, so columns added to ETUDES are carried
        // along. The copy takes the row as it stands at the call: an UPDATE of the current row
        // made before it also reaches the earlier year, one made after it does not.
        QStringList colonnes, valeurs;
        for (const ColumnDef &c : Schema::FindTable(QStringLiteral("ETUDES"))->columns) {
            colonnes << c.name;
            // The key is moved by a hundred times the shift: 1000 gives ETUDE_ID + 100000 and 2000
            // gives ETUDE_ID + 200000. Two earlier years of one pupil thus get different keys,
            // both far from the current row.
            if (c.name == QLatin1String("ETUDE_ID"))
                valeurs << QStringLiteral("ETUDE_ID + %1").arg(decalage * 100);
            else if (c.name == QLatin1String("ANNEE_SCOLAIRE"))
                valeurs << QString::number(annee);
            else if (c.name == QLatin1String("CLASSE_CODE"))
                valeurs << QLatin1Char('\'') + classe + QLatin1Char('\'');
            else if (c.name == QLatin1String("GRILLE_CODE"))
                valeurs << QLatin1Char('\'') + grilleAvant + QLatin1Char('\'');
            else
                valeurs << c.name;
        }
        // The arg call with two strings replaces %1 and %2 in one pass, and the chained calls then
        // fill %3 and %4. The WHERE clause reads the row of kAnnee, so the pupil must have a
        // current study row; without one nothing is inserted and the lookup of the pupil below
        // fails.
        Sql(QStringLiteral(
                "INSERT INTO ETUDES (%1) SELECT %2 FROM ETUDES WHERE ELEVE_ID = %3 AND ANNEE_SCOLAIRE = %4")
                .arg(colonnes.join(QLatin1Char(',')), valeurs.join(QLatin1Char(',')))
                .arg(id)
                .arg(kAnnee));
        // One class subject per entry, in list order and numbered from 1. `types` is read at the
        // same index and needs at least as many entries as `matieres`. The shifted identifier
        // keeps these rows apart from the current year's, whose identifiers are those of the
        // subjects themselves.
        QList<MatiereClasse> lignes;
        for (int i = 0; i < matieres.size(); ++i)
            lignes.append({matieres.at(i).id + decalage, matieres.at(i).id, i + 1, types.at(i), 0, 0, false});
        InsereMatieresClasse(classe, grilleAvant, annee, lignes);
        // A separate school for the earlier year, opened once the study row and the class subjects
        // are in the database so that it finds the pupil there. It is local: its pupil and card go
        // with it, and the current school later reads the earlier card from what was saved.
        TEcole avant(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt, true);
        TEleve *e = avant.GetEleveById(id);
        ASSERT_NE(e, nullptr);
        TClassesBulletins *definitions = avant.GetClassesBulletins();
        // The class definition is made from the model and saved first, since the pupil's card
        // created next is built on it. `modele` must already have been inserted, because the
        // lookup goes through the school's own list of models.
        definitions->CreeDepuisModele(classe, grilleAvant, avant.GetModelesBulletins()->FindById(modele.id));
        ASSERT_TRUE(definitions->Save());
        TBulletinEleve *carte = e->CreeBulletin();
        ASSERT_NE(carte, nullptr);
        // The callback edits the card in memory, and SaveAll then stores what was marked. Note
        // marks subject lines only; a callback that changes a period itself, such as its
        // educator's mark or titular comment, has to mark it with GetPeriodes()->Add. A failed
        // assertion inside Note leaves Note alone, so the save still runs and the test is reported
        // as failed.
        note(carte);
        carte->GetPeriodes()->SaveAll();
    }

    // One subject's grade, behaviour grade and remark in a period of a card,
    // marked for the save.
    static void Note(TBulletinEleve *b, int periode, int matiere, const QString &cote,
                     const QString &comportement = {}, const QString &remarque = {})
    {
        TBulletinElevePeriode *p = b->GetPeriodes()->GetByNum(periode);
        ASSERT_NE(p, nullptr);
        // The lookup takes the subject's identifier, not the class subject's. For an earlier year
        // one passes kQMaths (9401), although that year's class subject is 10401 or 11401.
        TBulletinEleveMatiere *l = p->GetMatieres()->GetByMatiere(matiere);
        ASSERT_NE(l, nullptr);
        // All three values are written on each call. An argument left out overwrites the line's
        // behaviour grade or remark with an empty string, so two calls on the same line do not add
        // up.
        l->COTE = cote;
        l->COTE_COMPORTEMENT = comportement;
        l->SetRemarques(remarque);
        p->GetMatieres()->Add(l);
    }

    // Loads school, pupil and card again so that SQL updates made since Prepare are seen. The
    // pointers are cleared before the school they came from is destroyed, and the old school goes
    // before the new one is built. Changes made in memory and not saved are lost, so grades and
    // marks have to be set again afterwards. It relies on `eleveId` and on a stored card, both
    // from Prepare.
    void Recharge()
    {
        carte = nullptr;
        eleve = nullptr;
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_NE(eleve, nullptr);
        carte = eleve->GetBulletin();
        ASSERT_NE(carte, nullptr);
    }

    // Finds the line by subject identifier in the loaded card. The period must exist, as its
    // result is used directly, and the returned pointer is good only until the next Recharge.
    TBulletinEleveMatiere *LigneMatiere(int periode, int matiere) const
    {
        return Periode(periode)->GetMatieres()->GetByMatiere(matiere);
    }
};

// ------------------------------------------------------------------ decisions

// The year-end decision texts by the study row's code: the postponed
// subjects of the first period joined by " - ", codes outside 1 to 4 leave
// what the list holds.
TEST_F(VariablesQualification, TextesDeDecision)
{
    // The order of the subjects matters: mathematics is the first line and the workshop the third,
    // and the expected text for code 3 names them in that order. Prepare runs once; the table
    // below only changes the study row.
    Prepare(QStringLiteral("5G"),
            {394, QStringLiteral("Décision"), 11, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kQMathsM, kQPratiqueM, kQAtelierM, kQFrancaisM, kQSportM}, {0, 0, 0, 0, 1});
    struct Cas
    {
        int code;
        const char *decision;    // nullptr: the value set before stays
        const char *decFinAnnee; // idem
    };
    // Only code 3 gives two different texts: the long one names the subjects after a line break,
    // the short one stops at "ajourné". Codes 0 and 5 sit just outside the range on either side,
    // so both bounds are tested.
    const Cas cas[] = {
        {1, "L'élève obtient la réussite dans l'année supérieure (attestation A)",
         "L'élève obtient la réussite dans l'année supérieure (attestation A)"},
        {2, "L'élève obtient une réorientation (attestation B)",
         "L'élève obtient une réorientation (attestation B)"},
        {3, "L'élève est ajourné en :\r\nMathématiques - Atelier", "L'élève est ajourné"},
        {4, "L'élève obtient le refus de passage dans l'année supérieure (attestation C)",
         "L'élève obtient le refus de passage dans l'année supérieure (attestation C)"},
        {5, nullptr, nullptr},
        {0, nullptr, nullptr},
    };
    // Each case writes its code to the study row and reloads, since the pupil in memory holds the
    // former one. The reload also drops the postponement marks, which is why they are set again in
    // each round. Codes 1, 2 and 4 run with the same marks and show that these do not alter their
    // texts.
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.code));
        Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = %1 WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = %3")
                .arg(c.code)
                .arg(eleveId)
                .arg(kAnnee));
        Recharge();
        // The first and third of five lines; a later period's mark is not read.
        LigneMatiere(1, kQMaths)->AJOURNE = true;
        LigneMatiere(1, kQAtelier)->AJOURNE = true;
        LigneMatiere(2, kQFrancais)->AJOURNE = true;
        // Both variables start as "avant", which tells a value left alone from one overwritten
        // with an empty string. With code 3, the marks of period 1 give "Mathématiques - Atelier",
        // while French, marked in period 2 only, must not appear.
        QStringList v{QStringLiteral("DecisionFinAnnee=avant"), QStringLiteral("DECFINANNEE=avant")};
        SetDecisionFinAnnee(eleve, carte, v);
        SetDecFinAnnee(eleve, carte, v);
        EXPECT_EQ(VariablesOutils::Lit(v, QStringLiteral("DecisionFinAnnee")),
                  c.decision ? QString::fromUtf8(c.decision) : QStringLiteral("avant"));
        EXPECT_EQ(VariablesOutils::Lit(v, QStringLiteral("DECFINANNEE")),
                  c.decFinAnnee ? QString::fromUtf8(c.decFinAnnee) : QStringLiteral("avant"));
    }
}

// Through the printing: the texts of models of calculation type 11 once the
// final period started, the short text of models 1000 to 1010.
TEST_F(VariablesQualification, DecisionsParLImpression)
{
    // The whole class is updated because no pupil has been chosen yet. Doing it before Prepare
    // means the loaded pupil already carries code 2 and no reload is needed.
    Sql(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = 2 WHERE ANNEE_SCOLAIRE = %1 AND CLASSE_CODE = '5G'")
            .arg(kAnnee));
    Prepare(QStringLiteral("5G"),
            {1004, QStringLiteral("Modèle 1004"), 11, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kQMathsM}, {0});
    // Model 1004 has calculation type 11 and also lies between 1000 and 1010, so one card goes
    // through both conditions. The context carries only the pupil and the card. In the expected
    // list, DECFINANNEE comes before DecisionFinAnnee because capitals sort before small letters.
    QStringList v;
    TContexteVariables c;
    c.Eleve = eleve;
    c.Bulletin = carte;
    RemplitVariablesBulletin(c, v);
    EXPECT_EQ(
        Rendu(v, QRegularExpression(QStringLiteral("^(DecisionFinAnnee|DECFINANNEE)$"))),
        (QStringList{QStringLiteral("DECFINANNEE=L'élève obtient une réorientation (attestation B)"),
                     QStringLiteral("DecisionFinAnnee=L'élève obtient une réorientation (attestation B)")}));
}

// ------------------------------------------------------------------ specialised

// A specialised card after the previous year's: the current periods 4, 5, 6,
// the previous ones 1, 2, 3 by the current lines; the phase decisions with
// the internship; cumulative marks up to the last graded period; remarks,
// paramedical remarks and the titular comment.
TEST_F(VariablesQualification, SpecialiseAvecAnneePrecedente)
{
    // The pupil is picked here so that his earlier card and decisions can be written before
    // Prepare chooses one for the same class. The later check that `eleveId` equals `id` makes
    // sure both are the same pupil; otherwise the card would have no previous year.
    const int id = EleveDe(QStringLiteral("4G"));
    const Modele modele{11, QStringLiteral("Spécialisé"), 0, TroisPeriodes(kAnnee), {}, false, false, {}};
    InsereMatiere(kQMathsM);
    InsereMatiere(kQPratiqueM);
    InsereMatiere(kQAtelierM);
    InsereMatiere(kQFrancaisM);
    InsereMatiere(kQLogoM);
    InsereModele(modele);
    const Modele avant{
        12, QStringLiteral("Spécialisé, année passée"), 0, TroisPeriodes(kAnnee - 1), {}, false, false, {}};
    InsereModele(avant);
    AnneeAnterieure(id, kAnnee - 1, QStringLiteral("3G"), avant,
                    {kQMathsM, kQPratiqueM, kQAtelierM, kQFrancaisM, kQLogoM}, {3, 4, 0, 0, 0}, 1000,
                    [](TBulletinEleve *b) {
                        Note(b, 1, kQMaths, QStringLiteral("12"));
                        Note(b, 2, kQPratique, QString(), QStringLiteral("B"));
                        Note(b, 2, kQFrancais, QString(), QStringLiteral("S"), QStringLiteral("Lit mieux"));
                        // The period's own fields are changed directly, so the period is marked
                        // with Add for SaveAll to store them. This titular comment of period 3 is
                        // what REMMATP3 prints further down.
                        TBulletinElevePeriode *p = b->GetPeriodes()->GetByNum(3);
                        p->SetCommentaireTitulaire(QStringLiteral("Bonne année"));
                        p->COTE_EDUCATEUR = QStringLiteral("8");
                        b->GetPeriodes()->Add(p);
                    });
    // This runs after AnneeAnterieure has copied the study row, so only the current year says the
    // internship was done. It still comes before Prepare, which loads the row.
    Sql(QStringLiteral("UPDATE ETUDES SET STAGE_EFFECTUE = 2 WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
            .arg(id)
            .arg(kAnnee));
    {
        // The decisions are stored under pupil and year. The filler receives nothing but the card,
        // so they have to be saved to reach it. Phase 2 is added before phase 1A, so the order of
        // insertion is not the order of the phases.
        TDecisionsEleve decisions(id, kAnnee);
        const struct
        {
            int moment;
            const char *texte;
            int prolongation;
            const char *jury;
        } lignes[] = {{kMomentPhase2, "Passe en phase 3", kProlongationNon, ""},
                      {kMomentPhase1A, "Phase 1 prolongée", kProlongationOui, ""}};
        for (const auto &l : lignes) {
            auto *d = new TDecisionEleve;
            d->TYPE_MOMENT = l.moment;
            d->COMMENTAIRE = QString::fromUtf8(l.texte);
            d->TYPE_PROLONGATION = l.prolongation;
            d->DECISION_QUALIFICATION = QString::fromUtf8(l.jury);
            decisions.Add(d);
        }
        ASSERT_TRUE(decisions.Save());
    }
    // The final true goes with tests that have inserted the model and the subjects themselves, as
    // done above. The tests that leave this to Prepare omit the argument.
    Prepare(QStringLiteral("4G"), modele, {kQMathsM, kQPratiqueM, kQAtelierM, kQFrancaisM, kQLogoM},
            {3, 4, 0, 0, 0}, true);
    ASSERT_EQ(eleveId, id);
    // One value per period, in order. The third is empty here and in the lines below, so period 2
    // is the last with content and the cumulative marks must stop there, not at the end of the
    // model's periods.
    Cotes(kQMaths, {QStringLiteral("14"), QStringLiteral("15"), QString()});
    Ligne(1, kQPratique)->COTE_COMPORTEMENT = QStringLiteral("TB");
    Ligne(1, kQAtelier)->COTE_COMPORTEMENT = QStringLiteral("B");
    Ligne(1, kQAtelier)->COTE_AT = QStringLiteral("S");
    Ligne(2, kQAtelier)->COTE = QStringLiteral("12");
    Ligne(2, kQAtelier)->SetRemarques(QStringLiteral("Soigneux"));
    Ligne(2, kQLogo)->SetRemarques(QStringLiteral("Progresse à l'oral"));
    Periode(1)->COTE_EDUCATEUR = QStringLiteral("9");
    Periode(1)->REMARQUES_EDUCATEUR = QStringLiteral("Calme");
    Periode(2)->SetCommentaireTitulaire(QStringLiteral("En progrès"));
    Periode(2)->REMCOMPETDISCIPLINE = QStringLiteral("Respecte les règles");

    QStringList v;
    SetVariablesSpecialise(carte, v);
    CompareAuFichier(v, "specialise_11.txt");

    // With IMP_TITUL the period's remarks give way to the titular comment.
    GlobalParams.IMP_TITUL = true;
    // The same card is filled again into a new list after the switch, so the differences come from
    // IMP_TITUL alone. "En progrès" belongs to current period 2 and prints in slot 3 + 2 = 5;
    // "Bonne année" belongs to period 3 of the previous card and keeps slot 3.
    QStringList titulaire;
    SetVariablesSpecialise(carte, titulaire);
    EXPECT_EQ(
        Rendu(titulaire, QRegularExpression(QStringLiteral("^(REMMATP|REMTITULAIRE|SYNTHESE)\\d$"))),
        (QStringList{QStringLiteral("REMMATP3=Bonne année"), QStringLiteral("REMMATP5=En progrès"),
                     QStringLiteral("REMTITULAIRE5=En progrès"), QStringLiteral("SYNTHESE5=En progrès")}));
}

// Model 600 takes no previous year: periods from 1, white cells by default
// and the appreciation colours of the lines.
TEST_F(VariablesQualification, Specialise600Couleurs)
{
    // The type list decides the numbering. The second subject, of type 4, prints as CD1 and takes
    // no M number, so the workshop, third on the card, becomes M2.
    Prepare(QStringLiteral("4G"),
            {600, QStringLiteral("Spécialisé 600"), 0, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kQMathsM, kQPratiqueM, kQAtelierM}, {0, 4, 0});
    Ligne(1, kQPratique)->COTE_COMPORTEMENT = QStringLiteral("tb");
    Ligne(1, kQMaths)->COTE_AT = QStringLiteral("I");
    Ligne(1, kQMaths)->COTE_COMPORTEMENT = QStringLiteral("X");
    Ligne(1, kQMaths)->COTE = QStringLiteral("10");
    Ligne(1, kQMaths)->SetRemarques(QStringLiteral("À revoir"));
    QStringList v;
    SetVariablesSpecialise(carte, v);
    // A mark "tb" in small letters is printed as typed and still gets a background of its own, as
    // does "I". "X" is printed too but keeps the default 16777215. The M2 cells have colours
    // without any value, as defaults are written for lines without a mark. The grade 10 adds
    // nothing under M1P1.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(CD1P1.*|M1P1.*|M2P1.*|REMMAT\\d)$"))),
              (QStringList{QStringLiteral("CD1P1=tb"), QStringLiteral("CD1P1COLBCK=11665335"),
                           QStringLiteral("CD1P1COLFNT=0"), QStringLiteral("M1P1AT=I"),
                           QStringLiteral("M1P1ATCOLBCK=11580927"), QStringLiteral("M1P1ATCOLFNT=0"),
                           QStringLiteral("M1P1CP=X"), QStringLiteral("M1P1CPCOLBCK=16777215"),
                           QStringLiteral("M1P1CPCOLFNT=0"), QStringLiteral("M2P1ATCOLBCK=16777215"),
                           QStringLiteral("M2P1ATCOLFNT=0"), QStringLiteral("M2P1CPCOLBCK=16777215"),
                           QStringLiteral("M2P1CPCOLFNT=0"), QStringLiteral("REMMAT1=À revoir")}));
    // The defaults cover twenty subject rows even though the card has three subjects and period 3
    // holds no mark. The next check confirms that no period is moved: with a previous year, the
    // current periods would stand in slots 4 to 6.
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^M\\d+P3CPCOLBCK$"))).size(), 20);
    EXPECT_TRUE(Rendu(v, QRegularExpression(QStringLiteral("^COTEDUP[4-6]$"))).isEmpty());
}

// ------------------------------------------------------------------ annual percentage

// The review cards' annual percentage: none for 0, "%" after three digits.
TEST_F(VariablesQualification, PourcentageTotalAnnuel)
{
    Prepare(QStringLiteral("3G"),
            {395, QStringLiteral("Bilans"), 5, TroisPeriodes(kAnnee), {}, false, false, {}},
            {kQMathsM, kQFrancaisM}, {0, 0});
    {
        // The first fill happens before any grade is entered. The total is then 0 and the variable
        // is not written, which Lit returns as an empty string.
        QStringList v;
        SetPourcentageTotalAnnuel(carte, v);
        EXPECT_EQ(VariablesOutils::Lit(v, QStringLiteral("POURCENTTOTAN")), QString());
    }
    // The maximum is set through the line of period 1, but it belongs to the class subject that
    // the lines of the other periods share. Two subjects over three periods at 20 points make the
    // 120 points of the total.
    for (int matiere : {kQMaths, kQFrancais})
        Ligne(1, matiere)->MatiereClasse->MAX_PERIODE = 20;
    // Mathematics gives 13 + 15 + 12 = 40 and French 11 + 9 + 18 = 38, together 78. 78 / 120 is
    // exactly 65 %, so the expected text does not depend on a rounding rule.
    Cotes(kQMaths, {QStringLiteral("13"), QStringLiteral("15"), QStringLiteral("12")});
    Cotes(kQFrancais, {QStringLiteral("11"), QStringLiteral("9"), QStringLiteral("18")});
    QStringList v;
    SetPourcentageTotalAnnuel(carte, v);
    // 78 of 120 points.
    EXPECT_EQ(VariablesOutils::Lit(v, QStringLiteral("POURCENTTOTAN")), QStringLiteral("65%"));
}

// ------------------------------------------------------------------ qualification cards

// A pupil of the three-year class "1 D3 3C TQ" with the cards of the two
// years before: two years before in slots 1 to 3, the previous year in 6 to
// 8, the current year from 11.
class VariablesTroisAns : public VariablesQualification
{
protected:
    // Builds the pupil, one or two earlier cards and the current card with its grades.
    // `avecDeuxAns` decides whether the card of two years before exists. The current grades stay
    // in memory; a test that opens another school has to save them first. Assertions in here leave
    // only this method, so callers check HasFatalFailure.
    void PrepareTroisAns(bool avecDeuxAns)
    {
        GlobalParams.COTE_EDU = 20;
        // The rename comes first, as the UPDATE and the pupil lookup below use the new code. "5G"
        // and "4G" keep their names because the earlier years borrow their grids.
        RenommeClasse(QStringLiteral("6G"), QStringLiteral("1 D3 3C TQ"));
        Sql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '1 D3 3C TQ'"));
        const int id = EleveDe(QStringLiteral("1 D3 3C TQ"));
        ASSERT_GT(id, 0);
        for (const Matiere &m : {kQMathsM, kQPratiqueM, kQAtelierM, kQSportM, kQSuiviM})
            InsereMatiere(m);
        const Modele deuxAns{
            9322, QStringLiteral("Qualification 2022"), 0, TroisPeriodes(kAnnee - 2), {}, false, false, {}};
        const Modele precedent{
            9323, QStringLiteral("Qualification 2023"), 0, TroisPeriodes(kAnnee - 1), {}, false, false, {}};
        InsereModele(deuxAns);
        InsereModele(precedent);
        // The shift is 2000 here and 1000 for the previous year, so the three years' class
        // subjects are 11401, 10401 and 9401 for mathematics. The grade 11 of period 1 prints in
        // slot 1 as M1P1CM=11.
        if (avecDeuxAns)
            AnneeAnterieure(id, kAnnee - 2, QStringLiteral("5G"), deuxAns, {kQMathsM, kQSportM}, {0, 1}, 2000,
                            [](TBulletinEleve *b) {
                                Note(b, 1, kQMaths, QStringLiteral("11"), QString(), QStringLiteral("Bases"));
                                Note(b, 2, kQSport, QStringLiteral("7"));
                                TBulletinElevePeriode *p = b->GetPeriodes()->GetByNum(2);
                                p->SetCommentaireTitulaire(QStringLiteral("Année 1"));
                                b->GetPeriodes()->Add(p);
                            });
        // These periods print from slot 6. The 8 of period 1 becomes M1P6CM, and the 14 of period
        // 2 in the second subject becomes M2P7CM. Types are given per year, so the list follows
        // this year's three subjects and not the five of the current card.
        AnneeAnterieure(id, kAnnee - 1, QStringLiteral("4G"), precedent, {kQMathsM, kQPratiqueM, kQSportM},
                        {0, 9, 1}, 1000, [](TBulletinEleve *b) {
                            Note(b, 1, kQMaths, QStringLiteral("8"));
                            Note(b, 2, kQPratique, QStringLiteral("14"), QString(),
                                 QStringLiteral("Autonome"));
                            TBulletinElevePeriode *p = b->GetPeriodes()->GetByNum(1);
                            p->COTE_EDUCATEUR = QStringLiteral("12");
                            b->GetPeriodes()->Add(p);
                        });
        const Modele courant{320, QStringLiteral("Qualification"), 0, TroisPeriodes(kAnnee), {}, false, false,
                             {}};
        InsereModele(courant);
        Prepare(QStringLiteral("1 D3 3C TQ"), courant,
                {kQMathsM, kQPratiqueM, kQAtelierM, kQSportM, kQSuiviM}, {0, 9, 6, 1, 0}, true);
        // A fatal assertion in AnneeAnterieure or Prepare only returns from that helper. This
        // check stops here instead of going on with a pupil or card that may be null. The checks
        // after it cover what the grades need: the right pupil, three periods and a line for
        // mathematics.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(eleveId, id);
        ASSERT_EQ(carte->GetPeriodes()->Count(), 3);
        ASSERT_NE(Ligne(1, kQMaths), nullptr);
        Cotes(kQMaths, {QStringLiteral("15"), QStringLiteral("9"), QString()});
        Cotes(kQPratique, {QStringLiteral("12"), QString(), QString()});
        Cotes(kQAtelier, {QStringLiteral("16"), QString(), QString()});
        Cotes(kQSport, {QStringLiteral("13"), QString(), QString()});
        Cotes(kQSuivi, {QStringLiteral("3"), QString(), QString()});
        Ligne(1, kQPratique)->COTE_COMPORTEMENT = QStringLiteral("2");
        Ligne(1, kQAtelier)->SetRemarques(QStringLiteral("Précis"));
        Periode(1)->COTE_EDUCATEUR = QStringLiteral("16");
        Periode(2)->SetCommentaireTitulaire(QStringLiteral("Bien"));
    }
};

TEST_F(VariablesTroisAns, QualificationSurTroisAns)
{
    PrepareTroisAns(true);
    ASSERT_FALSE(HasFatalFailure());
    // An evaluated class subject: its failed behaviour grade by period
    // number, the flag written "M", not "MM".
    Ligne(1, kQPratique)->MatiereClasse->SEUIL = 1;
    QStringList v;
    AjouteVariablesQualification(carte, v);
    CompareAuFichier(v, "qualification_c3d_320.txt");
}

TEST_F(VariablesTroisAns, AnneesFormationSurTroisAns)
{
    PrepareTroisAns(true);
    ASSERT_FALSE(HasFatalFailure());
    QStringList v;
    // Unlike the qualification filler, this one takes a period number as its third argument. The
    // card's last filled period is passed here; other tests pass 1 or 0 to fix the case
    // themselves.
    AjouteVariablesAnneesFormation(carte, v, carte->GetDernierePeriodeRemplie());
    CompareAuFichier(v, "annees_formation_c3d.txt");
}

// Without the card of two years before, the qualification filler leaves
// the earlier slots empty; the training-year filler still prints the
// previous year from slot 6.
TEST_F(VariablesTroisAns, SansLeBulletinDeDeuxAnsAvant)
{
    PrepareTroisAns(false);
    ASSERT_FALSE(HasFatalFailure());
    // Matches the marks of slots 1 to 10, which belong to the earlier years. M1P10CM matches,
    // M1P11CM does not, because after "P1" or "P10" the pattern wants CM or CP at once. The
    // current year starts at slot 11 and stays out of the comparison.
    const QRegularExpression anterieurs(QStringLiteral("^(M|ACT|OBGHRE)\\d+P([1-9]|10)(CM|CP)$"));
    QStringList q;
    AjouteVariablesQualification(carte, q);
    // The previous year's card does exist here, and this filler still prints none of its marks.
    // The year labels keep their places: ANNEE2 to ANNEE4 are written and ANNEE1, which would be
    // 2022, is not.
    EXPECT_EQ(Rendu(q, anterieurs), QStringList{});
    EXPECT_EQ(Rendu(q, QRegularExpression(QStringLiteral("^(ANNEE\\d|Niveau)$"))),
              (QStringList{QStringLiteral("ANNEE2=2023"), QStringLiteral("ANNEE3=2024"),
                           QStringLiteral("ANNEE4=2025"), QStringLiteral("Niveau=C3D")}));
    QStringList f;
    AjouteVariablesAnneesFormation(carte, f, carte->GetDernierePeriodeRemplie());
    // Previous-year periods print at 5 + period, so period 1 gives slot 6 with the 8 and period 2
    // gives slot 7 with the 14. Physical education was not graded that year and adds nothing.
    EXPECT_EQ(Rendu(f, anterieurs), (QStringList{QStringLiteral("M1P6CM=8"), QStringLiteral("M2P7CM=14")}));
}

// A print's walk reads the earlier years' cards and the year before's
// absences ahead for the pupils it serves next: each pupil's variables are
// those he gets on his own, whether he has both earlier cards (A), none (B)
// or one of another class's definition (C); what a walk stopped early read
// ahead is let go with it.
TEST_F(VariablesTroisAns, AnneesAnterieuresLuesEnAvance)
{
    PrepareTroisAns(true);
    ASSERT_FALSE(HasFatalFailure());
    // The grades entered by PrepareTroisAns exist only in this card's memory. The schools opened
    // below read from the database, so without this save A would print without his current grades.
    carte->GetPeriodes()->SaveAll();
    const int a = eleveId;
    // Two more pupils of the year in the class, in A's grid.
    const QString suivant = QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                           "ELEVE_ID > %2 AND DATE_SORTIE IS NULL");
    // The query returns the next higher pupil identifier still enrolled, so b follows a and c
    // follows b, and the three differ. If there is no such pupil, MIN yields null, which reads as
    // 0 and is caught by the assertions.
    const int b = FirstValue(suivant.arg(kAnnee).arg(a)).toInt();
    const int c = FirstValue(suivant.arg(kAnnee).arg(b)).toInt();
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    // B and C take A's class, grid and subclass, so that the card definition made for A applies to
    // them. They keep their own earlier history, and that history is what sets the three pupils
    // apart.
    Sql(QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '1 D3 3C TQ', GRILLE_CODE = '%1', SOUS_CLASSE = 'A' "
                       "WHERE ANNEE_SCOLAIRE = %2 AND ELEVE_ID IN (%3, %4)")
            .arg(grille)
            .arg(kAnnee)
            .arg(b)
            .arg(c));
    {
        // A new school is needed because `ecole` was loaded before B and C changed class. It
        // closes at the end of the block, so what it holds cannot serve the comparisons below.
        TEcole annee(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
        for (int id : {b, c})
            ASSERT_NE(annee.GetEleveById(id)->CreeBulletin(), nullptr);
    }
    // C's card of the year before is of the definition of two years before
    // (another class's), under a study row of that year in "4G".
    {
        QStringList colonnes, valeurs;
        // The same copy of a study row as in AnneeAnterieure, except that the grid is left
        // unchanged. The offset of 500000 stays clear of the 100000 and 200000 used there for the
        // earlier years.
        for (const ColumnDef &col : Schema::FindTable(QStringLiteral("ETUDES"))->columns) {
            colonnes << col.name;
            valeurs << (col.name == QLatin1String("ETUDE_ID")         ? QStringLiteral("ETUDE_ID + 500000")
                        : col.name == QLatin1String("ANNEE_SCOLAIRE") ? QString::number(kAnnee - 1)
                        : col.name == QLatin1String("CLASSE_CODE")    ? QStringLiteral("'4G'")
                                                                      : col.name);
        }
        Sql(QStringLiteral("INSERT INTO ETUDES (%1) SELECT %2 FROM ETUDES WHERE ELEVE_ID = %3 AND "
                           "ANNEE_SCOLAIRE = %4")
                .arg(colonnes.join(QLatin1Char(',')), valeurs.join(QLatin1Char(',')))
                .arg(c)
                .arg(kAnnee));
    }
    // The card is dated kAnnee - 1 but points to the definition of "5G" of kAnnee - 2, so the year
    // and the definition disagree. The SELECT relies on the single definition
    // PrepareTroisAns(true) created for that class and year: with two, both rows would receive the
    // same MAX + 1.
    Sql(QStringLiteral(
            "INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
            "SELECT (SELECT MAX(BULLETINID) + 1 FROM BULLETIN_ELEVE), %1, %2, BULLETINCLASSEID FROM "
            "BULLETIN_CLASSE WHERE CODEETUDE = '5G' AND ANNEESCOLAIRE = %3")
            .arg(c)
            .arg(kAnnee - 1)
            .arg(kAnnee - 2));
    // A absent three periods a year, in the archives of both earlier years.
    TQueryInternal archive;
    // The statement is prepared once and its parameters are set again for each row. One day with
    // hours 1 to 3 in each year counts as one unjustified absence, expected below as ABSNJUSP6=1
    // for the previous year and ABSNJUSP1=1 for the year before that.
    archive.SQL().Add(
        QStringLiteral("INSERT INTO ARCHIVES_ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                       "VALUES (:iEleve, :dJour, :iHeure, 1)"));
    for (const TDateTime jour :
         {TDateTime::EncodeDate(kAnnee - 1, 10, 9), TDateTime::EncodeDate(kAnnee - 2, 10, 10)})
        for (int h = 1; h <= 3; ++h) {
            archive.ParamByName(QStringLiteral("iEleve")).SetAsInteger(a);
            archive.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
            archive.ParamByName(QStringLiteral("iHeure")).SetAsInteger(h);
            archive.ExecSQL();
        }

    // A, the only one with both earlier cards, comes last. Finding his data loaded on the first
    // turn therefore proves reading ahead; served first, he would have it anyway.
    const QList<int> ordre{b, c, a};
    // Fills the qualification variables and then releases the pupil's cards, as a print does
    // between two pupils. The text is collected before the release matters, and a later call for
    // the same pupil has to load his card again.
    const auto variables = [](TEleve *e) {
        QStringList v;
        AjouteVariablesQualification(e->GetBulletin(), v);
        e->ReleaseBulletins();
        return Rendu(v);
    };
    // Reference results, each pupil filled on his own without a walk. The school is closed before
    // the walks start, so they compare against data read independently.
    QHash<int, QStringList> seuls;
    {
        TEcole annee(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
        for (int id : ordre)
            seuls.insert(id, variables(annee.GetEleveById(id)));
    }
    // Checks that the reference itself holds something. If A's earlier cards or absences were not
    // found, the walk would equal an equally poor reference and the comparison would prove
    // nothing. B and C must not print the label of two years before.
    EXPECT_TRUE(seuls.value(a).contains(QStringLiteral("M1P1CM=11")));
    EXPECT_TRUE(seuls.value(a).contains(QStringLiteral("M1P6CM=8")));
    EXPECT_TRUE(seuls.value(a).contains(QStringLiteral("ABSNJUSP1=1")));
    EXPECT_TRUE(seuls.value(a).contains(QStringLiteral("ABSNJUSP6=1")));
    for (int id : {b, c})
        EXPECT_FALSE(seuls.value(id).contains(QStringLiteral("ANNEE1=%1").arg(kAnnee - 2))) << id;

    TEcole annee(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(), std::nullopt, false);
    QList<TEleve *> eleves;
    for (int id : ordre)
        eleves << annee.GetEleveById(id);
    // Looks at the cache slot itself and does not ask the pupil for his card, since such a call
    // could load what is being tested. The null test is needed because a pupil such as B has no
    // study row in the earlier years and may not be found in their schools.
    const auto tenu = [](TEleve *e, TCacheEleve quoi) { return e && !e->Cache.Slot(quoi, 0).IsEmpty(); };
    {
        // The walk takes the whole list in print order, and Avant(i) has to be called before pupil
        // i is filled. The earlier schools are reached through `annee`, so they outlive the walk
        // and can be inspected after it ends.
        TCartesEnAvance parcours(eleves);
        for (qsizetype i = 0; i < eleves.size(); ++i) {
            parcours.Avant(i);
            EXPECT_EQ(variables(eleves[i]), seuls.value(ordre[i])) << ordre[i];
            if (i == 0) {
                // A's earlier cards and absences were read with B's turn.
                TEleve *avant = annee.GetEcolePrecedente()->GetEleveById(a);
                EXPECT_TRUE(tenu(avant, TCacheEleve::Bulletins));
                EXPECT_TRUE(tenu(avant, TCacheEleve::Absences));
                EXPECT_TRUE(tenu(annee.GetEcoleAvantPrecedente()->GetEleveById(a), TCacheEleve::Bulletins));
            }
        }
    }
    // The walk has just gone out of scope. None of the pupils may still hold a card in either
    // earlier school; otherwise a long print would keep piling up cards.
    for (TEcole *autre : {annee.GetEcolePrecedente(), annee.GetEcoleAvantPrecedente()})
        for (int id : ordre)
            EXPECT_FALSE(tenu(autre->GetEleveById(id), TCacheEleve::Bulletins)) << id;

    {
        // The second walk stops after calling Avant for the second pupil, so C and A have been
        // announced but not served. Its end has to release cards and absences alike. It uses the
        // same school as the first walk, which also shows that released data can be read again
        // with the same result.
        TCartesEnAvance parcours(eleves);
        parcours.Avant(0);
        EXPECT_EQ(variables(eleves[0]), seuls.value(b));
        parcours.Avant(1);
    }
    for (TEcole *autre : {annee.GetEcolePrecedente(), annee.GetEcoleAvantPrecedente()})
        for (int id : ordre) {
            EXPECT_FALSE(tenu(autre->GetEleveById(id), TCacheEleve::Bulletins)) << id;
            EXPECT_FALSE(tenu(autre->GetEleveById(id), TCacheEleve::Absences)) << id;
        }
}

// A second training year of an alternating pupil (model 376): the year's
// label, the previous year's card from slot 1, the current one from slot 6.
TEST_F(VariablesQualification, AnneeDeFormationDeux)
{
    RenommeClasse(QStringLiteral("4G"), QStringLiteral("1 D2 P 45"));
    Sql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 5 WHERE CLASSE_CODE = '1 D2 P 45'"));
    const int id = EleveDe(QStringLiteral("1 D2 P 45"));
    // This runs before AnneeAnterieure copies the study row, so the earlier year's row carries the
    // value 2 as well. The rename and this update both come before Prepare loads the pupil.
    Sql(QStringLiteral("UPDATE ETUDES SET CEFA_ANNEE_DEGRE = 2 WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
            .arg(id)
            .arg(kAnnee));
    for (const Matiere &m : {kQMathsM, kQSportM})
        InsereMatiere(m);
    const Modele precedent{9376, QStringLiteral("CEFA 2023"), 0, TroisPeriodes(kAnnee - 1), {}, false, false,
                           {}};
    InsereModele(precedent);
    // The previous year is placed in "3G", since "4G" has just been renamed and has no pupil left
    // to lend a grid. Periods 1 and 3 are graded, with period 2 left empty between them.
    AnneeAnterieure(id, kAnnee - 1, QStringLiteral("3G"), precedent, {kQMathsM, kQSportM}, {0, 1}, 1000,
                    [](TBulletinEleve *b) {
                        Note(b, 1, kQMaths, QStringLiteral("7"), QString(), QStringLiteral("Absent souvent"));
                        Note(b, 3, kQSport, QStringLiteral("14"));
                        TBulletinElevePeriode *p = b->GetPeriodes()->GetByNum(1);
                        p->COTE_EDUCATEUR = QStringLiteral("11");
                        b->GetPeriodes()->Add(p);
                    });
    const Modele courant{376, QStringLiteral("CEFA"), 0, TroisPeriodes(kAnnee), {}, false, false, {}};
    InsereModele(courant);
    Prepare(QStringLiteral("1 D2 P 45"), courant, {kQMathsM, kQSportM}, {0, 1}, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(eleveId, id);
    // Only the first period gets content, so the last filled period passed to the filler stays at
    // the start of the year. It prints in slot 6, after the previous year's slots.
    Cotes(kQMaths, {QStringLiteral("13"), QString(), QString()});
    Ligne(1, kQMaths)->SetRemarques(QStringLiteral("Régulier"));
    Ligne(1, kQSport)->SetRemarques(QStringLiteral("Endurant"));
    Periode(1)->SetCommentaireTitulaire(QStringLiteral("Bon départ"));
    QStringList v;
    AjouteVariablesAnneesFormation(carte, v, carte->GetDernierePeriodeRemplie());
    CompareAuFichier(v, "annees_formation_376.txt");
}

// ------------------------------------------------------------------ tests, units, pathway

// A fifth-year qualifying pupil ("5G" taught as technical qualification,
// option "2000") with integrated tests, unit results and company-pathway
// ratings.
class VariablesEpreuvesUnites : public VariablesQualification
{
protected:
    // Writes the tests, units and ratings straight into the database and calls Prepare last, so
    // that the loaded pupil sees them all. Orientation "TQ" and option "2000" tie the rows
    // together: the units, the indicator grid and the ratings are chosen by them.
    void PrepareCinquieme()
    {
        Sql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '5G'"));
        const int id = EleveDe(QStringLiteral("5G"));
        const QString grilleCourante = GrilleDe(id);
        // The grid of "4G" is needed only for last year's definition of test 3. The pupil gets no
        // study row or card for that year; the link goes solely through the previous class and
        // grid named in the current definition.
        const QString grille4 = GrilleDe(EleveDe(QStringLiteral("4G")));
        Sql(QStringLiteral(
                "UPDATE GRILLE SET CODE_OPTION_GRP = '2000' WHERE CLASSE_CODE = '5G' AND GRILLE_CODE = '%1'")
                .arg(grilleCourante));
        {
            // Definitions: test 3 continues last year's test 3 of "4G".
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("INSERT INTO EI_CLASSE (EI_CLASSE_ID, ANNEE, CODE_CLASSE, "
                                       "CODE_GRILLE, NUM_EPREUVE, DATE_EPREUVE, "
                                       "TYPE_EVALUATION, OUVERT, CODE_CLASSE_PREC, CODE_GRILLE_PREC) VALUES "
                                       "(:iId, :iAnnee, :sClasse, "
                                       ":sGrille, :iNum, :dDate, :iType, 1, :sClassePrec, :sGrillePrec)"));
            // The four rows cover a dated test, two without a date, and last year's test that
            // number 3 continues. `suite` marks the continuing one: 9003 names class "4G" and its
            // grid, which must equal the class and grid of 9004 for the link to be found.
            const struct
            {
                int id, annee;
                const char *classe;
                int num;
                TDateTime date;
                int type;
                bool suite;
            } definitions[] = {{9001, kAnnee, "5G", 1, TDateTime::EncodeDate(2024, 11, 15), 1, false},
                               {9002, kAnnee, "5G", 2, TDateTime(), 2, false},
                               {9003, kAnnee, "5G", 3, TDateTime(), 0, true},
                               {9004, kAnnee - 1, "4G", 3, TDateTime(), 2, false}};
            for (const auto &d : definitions) {
                q.ParamByName(QStringLiteral("iId")).SetAsInteger(d.id);
                q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(d.annee);
                q.ParamByName(QStringLiteral("sClasse")).SetAsString(QString::fromLatin1(d.classe));
                q.ParamByName(QStringLiteral("sGrille"))
                    .SetAsString(d.annee == kAnnee ? grilleCourante : grille4);
                q.ParamByName(QStringLiteral("iNum")).SetAsInteger(d.num);
                // A default TDateTime has the value 0 and stands for no date. The query is reused,
                // so the parameter has to be cleared explicitly: without that, 9002 would keep the
                // 15 November 2024 bound for 9001.
                if (d.date.Value() != 0)
                    q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(d.date);
                else
                    q.ParamByName(QStringLiteral("dDate")).Clear();
                q.ParamByName(QStringLiteral("iType")).SetAsInteger(d.type);
                q.ParamByName(QStringLiteral("sClassePrec"))
                    .SetAsString(d.suite ? QStringLiteral("4G") : QString());
                q.ParamByName(QStringLiteral("sGrillePrec")).SetAsString(d.suite ? grille4 : QString());
                q.ExecSQL();
            }
        }
        // Test 9001 covers mathematics, and 9002 both subjects. The continuing test 9003 gets no
        // subject of its own.
        Sql(QStringLiteral(
                "INSERT INTO EI_MATIERES_CLASSE (EI_MATIERE_CLASSE_ID, EI_CLASSE_ID, MATIERE_ID) VALUES "
                "(9011, 9001, %1), (9012, 9002, %1), (9013, 9002, %2)")
                .arg(kQMaths)
                .arg(kQPratique));
        // The marks mix capitals, small letters and nulls, and the results are 1, null and 0. The
        // pupil has no result for 9003, only one for last year's 9004, and that is the one to be
        // carried over to test 3.
        Sql(QStringLiteral(
                "INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID, COTE_PRODUCTION, COTE_DOSSIER, "
                "COTE_ORALE, COTE_STAGE, COTE_DIVERS, COTE_PRESTATION, RESULTAT, COMMENTAIRE) VALUES "
                "(9021, %1, 9001, 'TB', 'b', 'S', 'I', NULL, 'x', 1, 'Très bon oral'), "
                "(9022, %1, 9002, 'X', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                "(9023, %1, 9004, 'B', NULL, NULL, NULL, NULL, NULL, 0, 'Reprise')")
                .arg(id));
        // The rows in these tables were given identifiers by hand, all below 10000. Raising the
        // counters keeps keys drawn later, for instance for a carried-over result, from meeting
        // them.
        Sql(QStringLiteral("UPDATE COUNTERS SET VALUE = 10000 WHERE TABLE_NAME IN ('EI_CLASSE', "
                           "'EI_MATIERES_CLASSE', 'EI_ELEVE', 'LISTE_UAA', 'ELEVE_UAA')"));

        // Units of option "2000": two read by the fifth year, the school's
        // own left out while official ones are open.
        Sql(QStringLiteral(
            "INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA, "
            "PROFIL_FORMATION, "
            "ANNEE_VALIDATION, LIBELLE_UQ, ABREVIATION_UQ, FLG_INTERNE, ANNEE_DEPART, LIBELLE_UAA, "
            "LIBELLE_UAA_2) "
            "VALUES (9101, 'TQ', '2000', 'Vente', 1, 'Vendeur', 56, 'UQ 1', 'V1', NULL, 2020, 'Accueillir ', "
            "'le client'), "
            "(9102, 'TQ', '2000', 'Vente', 2, 'Vendeur', 56, 'UQ 2', NULL, NULL, 2020, '  ', NULL), "
            "(9103, 'TQ', '2000', 'Vente', 3, 'Caissier', 6, 'UQ 3', 'C3', '1', 2020, 'Interne', NULL), "
            "(9201, 'P', '0001', 'Général', 1, NULL, 456, NULL, NULL, NULL, 2020, 'Savoir-être', NULL)"));
        // Unit 9101 has results for year 4 (periods 1 and 2), for the complementary year after it,
        // for year 5 and for year 6; unit 9102 has one for year 7. The fifth-year grid test finds
        // exactly four of them, the article-45 test two.
        Sql(QStringLiteral("INSERT INTO ELEVE_UAA (ELEVE_UAA_ID, ELEVE_ID, LISTE_UAA_ID, ANNEE_VALIDATION, "
                           "PERIODE, RESULTAT, "
                           "ANNEE_SCOLAIRE, FLG_ANNEE_COMPLEMENTAIRE) VALUES "
                           "(9111, %1, 9101, 4, 1, 'V', 2022, 0), (9112, %1, 9101, 4, 2, 'NV', 2022, 0), "
                           "(9113, %1, 9101, 4, 1, 'NV', 2023, 1), (9114, %1, 9101, 5, 3, 'V', 2024, 0), "
                           "(9115, %1, 9101, 6, 1, 'ECA', 2024, 1), (9116, %1, 9102, 7, 2, 'NV', 2024, 0)")
                .arg(id));
        // The general criteria with their indicators, and the grid of the
        // pupil's orientation and option (another orientation's left out).
        Sql(QStringLiteral("INSERT INTO UAA_CRITERE (UAA_CRITERE_ID, LISTE_UAA_ID, NUMERO, LIBELLE) VALUES "
                           "(9301, 9201, 1, 'Attitude'), (9302, 9201, 2, 'Sécurité')"));
        Sql(QStringLiteral(
            "INSERT INTO INDICATEUR (INDICATEUR_ID, UAA_CRITERE_ID, NUMERO, LIBELLE) VALUES "
            "(9401, 9301, '1', 'Ponctuel'), (9402, 9301, '2', 'Poli'), (9403, 9302, '1', 'Casque')"));
        // ANNEE_ETUDE lists school years digit by digit, so 456 includes the fifth year. For this
        // pupil rows 9501 and 9502 apply, while 9503 is for the sixth. 9402 comes first in the
        // grid, which is why 9401 is expected as IND2 although its own NUMERO is 1.
        Sql(QStringLiteral("INSERT INTO EVALUATION_PVE_OBG (EVALUATION_PVE_OBG_ID, TYPE_ETUDE, NUM_OPTION, "
                           "ANNEE_ETUDE, INDICATEUR_ID) VALUES (9501, 'TQ', '2000', 456, 9402), "
                           "(9502, 'TQ', '2000', 5, 9401), (9503, 'TQ', '2000', 6, 9403), "
                           "(9504, 'P', '2000', 5, 9401)"));
        // Row 9601 gives pupil, school and company three different ratings, so swapped columns
        // would show. Row 9602 is for period 1 with 3 everywhere, and 9603 belongs to another
        // school year and must not be read.
        Sql(QStringLiteral(
                "INSERT INTO EVALUATION_PVE_ELEVE (EVALUATION_PVE_ELEVE_ID, ELEVE_ID, TYPE_ETUDE, "
                "NUM_OPTION, ANNEE_SCOLAIRE, PERIODE, INDICATEUR_ID, RESULTAT_ELEVE, RESULTAT_ECOLE, "
                "RESULTAT_ENTREPRISE) VALUES (9601, %1, 'TQ', '2000', 2024, 3, 9401, '1', '2', '3'), "
                "(9602, %1, 'TQ', '2000', 2024, 1, 9401, '3', '3', '3'), "
                "(9603, %1, 'TQ', '2000', 2023, 3, 9403, '2', '2', '2')")
                .arg(id));
        for (const Matiere &m : {kQMathsM, kQPratiqueM})
            InsereMatiere(m);
        const Modele modele{
            352, QStringLiteral("Années de formation"), 0, TroisPeriodes(kAnnee), {}, false, false, {}};
        InsereModele(modele);
        Prepare(QStringLiteral("5G"), modele, {kQMathsM, kQPratiqueM}, {0, 0}, true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(eleveId, id);
        // Taken from the loaded card, so these pointers are those of the current school. They have
        // to be filled after Prepare, and they are not to be used after a Recharge.
        matieres = {
            {QStringLiteral("Mathématiques"), Ligne(1, kQMaths)->MatiereClasse->Matiere},
            {QStringLiteral("Pratique professionnelle"), Ligne(1, kQPratique)->MatiereClasse->Matiere}};
        Periode(3)->COMMENTAIRE_PVE = QStringLiteral("Stage réussi");
    }

    // Printed title and subject, in the order in which the integrated-test filler receives them.
    // Filled by PrepareCinquieme.
    QList<QPair<QString, TMatiere *>> matieres;
};

// The defaults of ten tests and seventeen subjects, each definition's type,
// date and subjects, the result's marks and crosses; last year's marks
// carried over print from the next print on.
TEST_F(VariablesEpreuvesUnites, EpreuvesIntegrees)
{
    PrepareCinquieme();
    ASSERT_FALSE(HasFatalFailure());
    // Ten tests times seventeen subjects give the 170 cells, whatever the pupil has. Lines ending
    // in "=0" are then filtered out, which keeps the reference file down to what the tests and
    // results changed.
    QStringList v;
    AjouteVariablesEpreuvesIntegrees(eleve, matieres, v);
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^EIMAT\\d+P\\d+$"))).size(), 170);
    QStringList nonNuls;
    for (const QString &l : v)
        if (!l.endsWith(QLatin1String("=0")))
            nonNuls << l;
    CompareAuFichier(nonNuls, "epreuves_integrees.txt");

    // A new, empty list is filled for the same pupil, so anything new in it comes from what the
    // first call left on the pupil. Test 3 now prints the mark B, the result 0 as "Non" and the
    // remark "Reprise" of last year's row 9023.
    QStringList suivante;
    AjouteVariablesEpreuvesIntegrees(eleve, matieres, suivante);
    EXPECT_EQ(Rendu(suivante, QRegularExpression(QStringLiteral("^EI[A-Z]+3$"))),
              (QStringList{QStringLiteral("EICOMMENTAIRE3=Reprise"), QStringLiteral("EIPROD3=B"),
                           QStringLiteral("EIRESU3=E"), QStringLiteral("EIRESULTAT3=Non")}));
}

// The units of the pupil's option and year with their results by year and
// period; an article-45 pupil reads the four training years instead.
TEST_F(VariablesEpreuvesUnites, UnitesDeQualification)
{
    PrepareCinquieme();
    ASSERT_FALSE(HasFatalFailure());
    QStringList v;
    AjouteVariablesUnitesQualification(eleve, v);
    CompareAuFichier(v, "unites_qualification.txt");

    Sql(QStringLiteral("UPDATE ETUDES SET FLG_ARTICLE45 = 1 WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2")
            .arg(eleveId)
            .arg(kAnnee));
    // The article-45 flag is part of the study row, so the pupil has to be loaded again before the
    // filler can take the other branch.
    Recharge();
    QStringList alternance;
    AjouteVariablesUnitesQualification(eleve, alternance);
    // Three periods per training year put year 4 in slots 10 to 12. The results of year 4, periods
    // 1 and 2, thus print as DATE10=V and DATE11=NV. The NV of the complementary year for period 1
    // does not replace the V, and years 5 to 7 do not appear.
    EXPECT_EQ(Rendu(alternance, QRegularExpression(QStringLiteral("^EIMOD\\dDATE\\d+|EI\\dAN\\d$"))),
              (QStringList{QStringLiteral("EIMOD1DATE10=V"), QStringLiteral("EIMOD1DATE11=NV")}));
}

// The general criteria with the indicators of the pupil's grid and the
// ratings of the moment the period gives.
TEST_F(VariablesEpreuvesUnites, CriteresDuParcoursEnEntreprise)
{
    PrepareCinquieme();
    ASSERT_FALSE(HasFatalFailure());
    QStringList v;
    AjouteVariablesCriteresPVE(eleve, v, 5);
    CompareAuFichier(v, "criteres_pve.txt");
    // Period 4 reads the first moment.
    QStringList premier;
    // The ratings come from row 9602, stored for period 1, so all three raters give 3. The pattern
    // also looks for CommentairePVE, and none is expected: the comment was set on period 3, not on
    // the one asked for.
    AjouteVariablesCriteresPVE(eleve, premier, 4);
    EXPECT_EQ(Rendu(premier, QRegularExpression(QStringLiteral("^(E[LCN]C\\dIND\\d|CommentairePVE)$"))),
              (QStringList{QStringLiteral("ECC1IND2=3"), QStringLiteral("ELC1IND2=3"),
                           QStringLiteral("ENC1IND2=3")}));
}

// The unit grid's rows by training year and period, each cell the pupil's
// result or a new empty one.
TEST_F(VariablesEpreuvesUnites, LignesDeLaGrilleDesUnites)
{
    PrepareCinquieme();
    ASSERT_FALSE(HasFatalFailure());
    TListeUAA *liste = eleve->GetUAAs()->ListeUAA;
    const QList<TDetailUAA *> unites{liste->FindById(9101), liste->FindById(9102)};
    ASSERT_NE(unites.at(0), nullptr);
    ASSERT_NE(unites.at(1), nullptr);
    {
        // Fifth year: the fourth, its complementary year (a result exists)
        // and the fifth.
        const TLignesGrilleUAA grille = AjouteLignesGrilleUAA(eleve, unites);
        // Each row is flattened to its label and the results of the two units, separated by bars.
        // An empty cell then shows as nothing between two bars, and one comparison covers the
        // order of the rows, their labels and the placing of the results.
        QStringList lignes;
        for (const TLigneGrilleUAA &l : grille.Lignes)
            lignes << l.Libelle + QLatin1Char('|') + l.Resultat(0) + QLatin1Char('|') + l.Resultat(1);
        EXPECT_EQ(
            lignes,
            (QStringList{
                QStringLiteral("4e année - Période 1|V|"), QStringLiteral("4e année - Période 2|NV|"),
                QStringLiteral("4e année - Période 3||"), QStringLiteral("4e année compl. - Période 1|NV|"),
                QStringLiteral("4e année compl. - Période 2||"),
                QStringLiteral("4e année compl. - Période 3||"), QStringLiteral("5e année - Période 1||"),
                QStringLiteral("5e année - Période 2||"), QStringLiteral("5e année - Période 3|V|")}));
        // 18 cells, 4 of them stored results.
        EXPECT_EQ(grille.Nouveaux.size(), 14u);
        // Row index 7 is "5e année - Période 2" and column 1 is the second unit, which has no
        // stored result there. The new cell must already carry the unit, year, period and
        // complementary flag of its place, as these identify the result once a value is entered.
        const TEleveUAA *nouveau = grille.Lignes.at(7).Resultats.at(1);
        ASSERT_NE(nouveau, nullptr);
        EXPECT_EQ(nouveau->Unite, unites.at(1));
        EXPECT_EQ(nouveau->ANNEE_VALIDATION, 5);
        EXPECT_EQ(nouveau->PERIODE, 2);
        EXPECT_FALSE(nouveau->FLG_ANNEE_COMPLEMENTAIRE);
    }
    // An article-45 pupil without a training year gets no row at all.
    Sql(QStringLiteral("UPDATE ETUDES SET FLG_ARTICLE45 = 1, CEFA_ANNEE_DEGRE = 0 WHERE ELEVE_ID = %1 AND "
                       "ANNEE_SCOLAIRE = %2")
            .arg(eleveId)
            .arg(kAnnee));
    Recharge();
    EXPECT_TRUE(AjouteLignesGrilleUAA(eleve, unites).Lignes.isEmpty());
}

// A sixth year outside the three-year classes with seven periods: the
// current periods from slot 7, the previous year's from slot 1.
TEST_F(VariablesQualification, SixiemeAnneeSeptPeriodes)
{
    const int id = EleveDe(QStringLiteral("6G"));
    for (const Matiere &m : {kQMathsM, kQSportM})
        InsereMatiere(m);
    const Modele precedent{
        9324, QStringLiteral("Qualification 2023"), 0, TroisPeriodes(kAnnee - 1), {}, false, false, {}};
    InsereModele(precedent);
    AnneeAnterieure(id, kAnnee - 1, QStringLiteral("5G"), precedent, {kQMathsM, kQSportM}, {0, 1}, 1000,
                    [](TBulletinEleve *b) { Note(b, 1, kQMaths, QStringLiteral("9")); });
    // Seven periods of one month each, from 1 September. Each ends on the day before the next
    // begins: the first runs from 1 to 30 September, the seventh from 1 to 31 March. They leave no
    // gap and do not overlap.
    QList<PeriodeModele> periodes;
    for (int p = 1; p <= 7; ++p)
        periodes << PeriodeModele{p, QStringLiteral("Période %1").arg(p),
                                  QDate(kAnnee, 9, 1).addMonths(p - 1),
                                  QDate(kAnnee, 9, 1).addMonths(p).addDays(-1)};
    const Modele courant{321, QStringLiteral("Qualification"), 0, periodes, {}, false, false, {}};
    InsereModele(courant);
    Prepare(QStringLiteral("6G"), courant, {kQMathsM, kQSportM}, {0, 1}, true);
    ASSERT_FALSE(HasFatalFailure());
    // The class keeps its name "6G", and the slots expected below hold for a sixth year. This
    // check makes a change in the test data fail here and not as a puzzling difference in slot
    // numbers.
    ASSERT_EQ(eleve->GetEtude().NIVEAU, 6);
    Cotes(kQMaths, {QStringLiteral("14"), QString(), QString(), QString(), QString(), QString(),
                    QStringLiteral("12")});
    QStringList v;
    AjouteVariablesQualification(carte, v);
    // Current periods print at 6 + period: the 14 of period 1 in slot 7, the 12 of period 7 in
    // slot 13. The previous year's 9 keeps slot 1 and alone gets a failure flag. P13 is listed
    // before P1CM because "3" sorts before "C".
    EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(ANNEE\\d|M1P\\d+CM|M1P\\d+CMEchec)$"))),
              (QStringList{QStringLiteral("ANNEE1=2023"), QStringLiteral("ANNEE2=2024"),
                           QStringLiteral("M1P13CM=12"), QStringLiteral("M1P1CM=9"),
                           QStringLiteral("M1P1CMEchec=1"), QStringLiteral("M1P7CM=14")}));
}

// The certifying tests of the one school that prints them, with their
// statuses and remarks; the evaluation statuses of a period of type 9.
TEST_F(VariablesQualification, EpreuvesCertificativesEtStatuts)
{
    QList<PeriodeModele> periodes = TroisPeriodes(kAnnee);
    // Only the first period receives type 9, and the status variables checked below are all of
    // that period.
    periodes[0].typePeriode = 9;
    Prepare(QStringLiteral("5G"),
            {352, QStringLiteral("Années de formation"), 0, periodes, {}, false, false, {}},
            {kQMathsM, kQSportM}, {0, 1});
    ASSERT_FALSE(HasFatalFailure());
    {
        TEpreuvesCertificatives epreuves(eleveId, kAnnee);
        // Number 0 holds the final result, printed as EPMAT1RESULTAT and named "Résultat final"
        // among the remarks; 1 to 3 are the tests themselves. Remarks are given for two rows only,
        // and the empty ones must add no line to REMEPREUVEFCP.
        const struct
        {
            int matiere, numero;
            const char *resultat, *remarque;
        } lignes[] = {{kQMaths, 1, "VJ", "Oral"},
                      {kQMaths, 2, "NE", ""},
                      {kQMaths, 3, "ABS", ""},
                      {kQMaths, 0, "V", "Réussi"},
                      {kQSport, 1, "NV", ""}};
        for (const auto &l : lignes) {
            auto *e = new TEpreuveCertificative;
            e->MATIERE_ID = l.matiere;
            e->NUM_EPREUVE = l.numero;
            e->RESULTAT = QString::fromLatin1(l.resultat);
            e->REMARQUE = QString::fromUtf8(l.remarque);
            epreuves.Add(e);
        }
        ASSERT_TRUE(epreuves.Save());
    }
    // The three status values appear on one card: "ECA" gives 2, "NV" gives 0 and the behaviour
    // grade "v", in small letters, gives 1. Physical education is of type 1 and prints under ACT
    // instead of M.
    Cotes(kQMaths, {QStringLiteral("ECA"), QString(), QString()});
    Ligne(1, kQMaths)->COTE_COMPORTEMENT = QStringLiteral("v");
    Cotes(kQSport, {QStringLiteral("NV"), QString(), QString()});
    const QRegularExpression noms(QStringLiteral("^(EP.*|REMEPREUVEFCP|(M|ACT)1P1C[MP]STAT)$"));
    {
        // First pass without the school's switch: the tests are saved, yet no EP variable may
        // appear. The statuses of the period do not depend on the switch and are expected in both
        // passes.
        QStringList v;
        AjouteVariablesAnneesFormation(carte, v, 1);
        EXPECT_EQ(Rendu(v, noms),
                  (QStringList{QStringLiteral("ACT1P1CMSTAT=0"), QStringLiteral("M1P1CMSTAT=2"),
                               QStringLiteral("M1P1CPSTAT=1")}));
    }
    GlobalParams.NomOfficielParticulier2 = true;
    QStringList v;
    AjouteVariablesAnneesFormation(carte, v, 1);
    // "VJ" and "V" give status 1, "NE" and "NV" status 0, and "ABS" prints without any status. The
    // doubled backslashes in the remark expect the characters \r\n as text, unlike the real line
    // break in the decision text.
    EXPECT_EQ(Rendu(v, noms),
              (QStringList{QStringLiteral("ACT1P1CMSTAT=0"), QStringLiteral("EPACT1=Éducation physique"),
                           QStringLiteral("EPACT1P1=NV"), QStringLiteral("EPACT1P1STAT=0"),
                           QStringLiteral("EPMAT1=Mathématiques"), QStringLiteral("EPMAT1P1=VJ"),
                           QStringLiteral("EPMAT1P1STAT=1"), QStringLiteral("EPMAT1P2=NE"),
                           QStringLiteral("EPMAT1P2STAT=0"), QStringLiteral("EPMAT1P3=ABS"),
                           QStringLiteral("EPMAT1RESULTAT=V"), QStringLiteral("EPMAT1RESULTATSTAT=1"),
                           QStringLiteral("M1P1CMSTAT=2"), QStringLiteral("M1P1CPSTAT=1"),
                           QStringLiteral("REMEPREUVEFCP=Mathématiques (Epreuve 1) : Oral\\r\\nMathématiques "
                                          "(Résultat final) : Réussi\\r\\n")}));
}

// Models 800 to 812 print the absences of the periods ended today, by
// period number; the other training-year models do not.
TEST_F(VariablesQualification, AbsencesDesPeriodesTerminees)
{
    InsereMatiere(kQMathsM);
    InsereMatiere(kQFrancaisM);
    struct Cas
    {
        int modele;
        const char *classe;
        Matiere matiere; // a class subject's identifier is its subject's here
        QStringList attendu;
    };
    // Each case has its own class and subject because both cards are created in the same database,
    // where a second class subject with the same identifier would collide. Model 812 lies in the
    // printing range and 352 outside it.
    const Cas cas[] = {
        {812,
         "5G",
         kQMathsM,
         {QStringLiteral("ABSJUSP1=0"), QStringLiteral("ABSJUSP2=0"), QStringLiteral("ABSNJUSP1=1"),
          QStringLiteral("ABSNJUSP2=0"), QStringLiteral("ABSTOTP1=1"), QStringLiteral("ABSTOTP2=0"),
          QStringLiteral("RETP1=0"), QStringLiteral("RETP2=0")}},
        {352, "4G", kQFrancaisM, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.modele));
        const QString classe = QString::fromLatin1(c.classe);
        const int id = EleveDe(classe);
        // Three hours on one day count as one absence. The day in October gives ABSNJUSP1=1 and,
        // with no justified one, ABSTOTP1=1. The day in May shows nowhere: no variable of period 3
        // is expected, as only ended periods print.
        Absences(id, TDateTime::EncodeDate(2024, 10, 7), {1, 2, 3}, kAbsent, 0);
        Absences(id, TDateTime::EncodeDate(2025, 5, 5), {1, 2, 3}, kAbsent, 0);
        const Modele modele{c.modele, QStringLiteral("Modèle"), 0, TroisPeriodes(kAnnee), {}, false, false,
                            {}};
        InsereModele(modele);
        Prepare(classe, modele, {c.matiere}, {0}, true);
        ASSERT_FALSE(HasFatalFailure());
        QStringList v;
        // No period with content: the unnumbered absences stay out.
        AjouteVariablesAnneesFormation(carte, v, 0);
        EXPECT_EQ(Rendu(v, QRegularExpression(QStringLiteral("^(ABS[A-Z]*P\\d|RETP\\d)$"))), c.attendu);
    }
}

// The printing hands each model to its fillers: a specialised or a
// qualification card replaces the generic period variables, the units and
// the integrated tests come on top of them.
TEST_F(VariablesQualification, RemplisseursParLImpression)
{
    struct Cas
    {
        int modele;
        const char *classe;
        Matiere matiere;
        const char *present;
        const char *absent;
    };
    // `present` is a name with its value, `absent` a bare name. The first two cards must lack the
    // generic POURCENTP1. The last two are opposites: 352 prints the unit total without EvalForm1,
    // 306 prints EvalForm10 without the unit total. Class and subject differ from case to case so
    // that the four cards can share the database.
    const Cas cas[] = {
        {600, "4G", kQMathsM, "M1P1CPCOLBCK=16777215", "POURCENTP1"},
        {320, "5G", kQFrancaisM, "ANNEE2=2025", "POURCENTP1"},
        {352, "3G", kQAtelierM, "TotalUQ=0", "EvalForm1"},
        {306, "6G", kQPratiqueM, "EvalForm10=0", "TotalUQ"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.modele));
        InsereMatiere(c.matiere);
        const Modele modele{c.modele, QStringLiteral("Modèle"), 0, TroisPeriodes(kAnnee), {}, false, false,
                            {}};
        InsereModele(modele);
        Prepare(QString::fromLatin1(c.classe), modele, {c.matiere}, {0}, true);
        ASSERT_FALSE(HasFatalFailure());
        QStringList v;
        TContexteVariables contexte;
        contexte.Eleve = eleve;
        contexte.Bulletin = carte;
        RemplitVariablesBulletin(contexte, v);
        // The part before the equals sign is the name to look up and the rest is the value. The
        // expected values are not empty, so a variable that was not written cannot pass. For
        // `absent`, the empty string from Lit is the wanted answer.
        const QString present = QString::fromLatin1(c.present);
        EXPECT_EQ(VariablesOutils::Lit(v, present.section(QLatin1Char('='), 0, 0)),
                  present.section(QLatin1Char('='), 1));
        EXPECT_EQ(VariablesOutils::Lit(v, QString::fromLatin1(c.absent)), QString());
    }
}

} // namespace
