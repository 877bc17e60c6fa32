// The recaps built from the cards of the deliberation fixture: period and
// last-period comments, the road map, the chosen-comment recaps, the
// competence recaps, the modular comments and the second-session list.

#include "reportcard/RecapitulatifsBulletin.h"
#include "reportcard/tests/DeliberationTestBase.h"

#include "documents/ReportFields.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/Classe_Professeurs.h"
#include "platform/TQuery.h"

namespace {

// Checks the printed recaps against rows of the deliberation fixture. The helpers turn role names
// into pupil, card and subject ids with direct queries, and write extra rows by SQL. A test that
// adds such rows then calls Charge() and gives a builder the shared contexte with pupil ids, class
// keys or objects. The TListeDeliberation it gets back holds either a tree to print (Noeuds, their
// Enfants and named fields) or a box with a text when there is nothing to print. Expected names
// and labels come from the fixture and the model, so they follow changes in the fixture data.
class RecapitulatifsBulletinTest : public DeliberationTestBase
{
protected:
    // Gives the ids as decimal strings in the order of the roles. The builders that take a
    // QStringList of pupils expect this form.
    QStringList Ids(std::initializer_list<const char *> roles) const
    {
        QStringList ids;
        for (const char *r : roles)
            ids << QString::number(fixture.Id(QString::fromLatin1(r)));
        return ids;
    }
    // Binds the values by position, so the SQL must name its placeholders :p0, :p1 and so on in
    // the order of the list. With {7001, "45"}, p0 is set as an integer and p1 as a string.
    static int Insere(const QString &sql, const QList<QVariant> &valeurs)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        for (int i = 0; i < valeurs.size(); ++i) {
            const QString nom = QStringLiteral("p%1").arg(i);
            // Only a QVariant holding an int is bound as an integer. Another numeric type, such as
            // a qlonglong, would go in as text.
            if (valeurs.at(i).typeId() == QMetaType::Int)
                q.ParamByName(nom).SetAsInteger(valeurs.at(i).toInt());
            else
                q.ParamByName(nom).SetAsString(valeurs.at(i).toString());
        }
        q.ExecSQL();
        return 0;
    }
    // Reads the table and not the loaded model, so it works before Charge(). It takes a single
    // value, so it suits pupils with one card; a pupil with two cards needs a more precise query.
    int Carte(const char *role) const
    {
        return FirstValue(QStringLiteral("SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %1")
                              .arg(fixture.Id(QString::fromLatin1(role))))
            .toInt();
    }
    // MATIERESCLASSEID of the subject at that position in the pupil's grid.
    int Cours(const char *role, int position) const
    {
        // Goes from the pupil's card to its class definition, then to the grid rows with the same
        // study code, grid code and year. The id therefore belongs to the grid of the pupil's own
        // class, which is what the MATIEREID columns of the card tables refer to.
        return FirstValue(
                   QStringLiteral("SELECT mc.MATIERESCLASSEID FROM MATIERES_CLASSES mc JOIN BULLETIN_CLASSE "
                                  "bc ON bc.CODEETUDE = mc.CODEETUDE AND bc.CODEGRILLE = mc.CODEGRILLE AND "
                                  "bc.ANNEESCOLAIRE = mc.ANNEESCOLAIRE JOIN BULLETIN_ELEVE b ON "
                                  "b.BULLETINCLASSEID = bc.BULLETINCLASSEID WHERE b.ELEVEID = %1 AND mc.POS "
                                  "= %2")
                       .arg(fixture.Id(QString::fromLatin1(role)))
                       .arg(position))
            .toInt();
    }
    // A parent of 0 puts the comment at the top level; another value is the id of the comment that
    // serves as its category. The id is also stored as NUMERO.
    void Commentaire(int id, const QString &libelle, const QString &conseil, int parent)
    {
        Insere(QStringLiteral(
                   "INSERT INTO COMMENTAIRES (COMMENTAIRE_ID, NUMERO, LIBELLE, CONSEIL, TYPE_COMMENTAIRE, "
                   "PARENT_ID) VALUES (:p0, :p1, :p2, :p3, 1, :p4)"),
               {id, QString::number(id), libelle, conseil, parent});
    }
    // Records that a comment of the catalogue was chosen for one subject in one period. The card
    // must already exist, as its id and the subject's are both looked up from the role.
    void Choisit(const char *role, int periode, int position, int commentaire)
    {
        Insere(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMMENT (BULLETINID, PERIODE_NUM, MATIEREID, "
                           "COMMENTAIREID) VALUES (:p0, :p1, :p2, :p3)"),
            {Carte(role), periode, Cours(role, position), commentaire});
    }
};

TEST_F(RecapitulatifsBulletinTest, PeriodCommentsKeepRemarksAndTheTitularComment)
{
    // The last id is of no fixture role, and the pupils without a remark in the period are passed
    // too. The expected lists hold none of them, so a builder must skip both kinds without
    // failing.
    const QStringList ids = Ids({"3G.refuse", "3G.ajourne", "3G.admis", "3G.aob"})
                            << QStringLiteral("999999");
    TEleve *admis = Eleve("3G.admis");
    // Rebuilds the text expected in TITULAIRE: titular first, then co-titular, joined by " / ".
    // Either may be null, and a single one gives no separator.
    const QString titulaires = [&] {
        QStringList t;
        if (TProfesseur *p = admis->GetTitulaire())
            t << p->GetDisplayName();
        if (TProfesseur *p = admis->GetCotitulaire())
            t << p->GetDisplayName();
        return t.join(QStringLiteral(" / "));
    }();
    // With neither teacher the expected text would be empty and would also match a missing field,
    // so the test stops here.
    ASSERT_FALSE(titulaires.isEmpty());

    struct Cas
    {
        int periode; // 0: the last graded one
        QStringList eleves;
        QList<QStringList> enfants; // per pupil: Cours of each child
    };
    const QString s0 = fixture.subjectLabels.at(0), s1 = fixture.subjectLabels.at(1);
    const QString titu = QStringLiteral("Commentaire du titulaire");
    // In period 1, 3G.ajourne has only a titular comment and 3G.admis only a subject remark, and
    // either is enough to be listed. In period 2 the titular comment comes after the subjects. The
    // row with 0 expects the same as period 2, because that is the last graded one.
    const Cas cas[] = {
        {1, {Eleve("3G.ajourne")->GetNomPrenom(), admis->GetNomPrenom()}, {{titu}, {s0}}},
        {2, {admis->GetNomPrenom()}, {{s1, titu}}},
        {0, {admis->GetNomPrenom()}, {{s1, titu}}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.periode);
        // Period 0 counts as false and selects the last-period builder. Both builders share the
        // title but use different models, which the next checks tell apart.
        const TListeDeliberation l = c.periode ? CommentairesPeriode(contexte, ids, c.periode)
                                               : CommentairesDernierePeriode(contexte, ids);
        ASSERT_TRUE(l.Imprime());
        EXPECT_EQ(l.Modele,
                  c.periode ? QStringLiteral("BulletinCommentaire") : QStringLiteral("CommentairesPeriode"));
        EXPECT_EQ(l.Titre, QStringLiteral("Commentaires de périodes"));
        EXPECT_FALSE(l.Gabarit.isEmpty());
        // A fatal check, because the loop below uses the same index in c.enfants: a surplus node
        // would read past its end.
        ASSERT_EQ(Textes(l.Noeuds), c.eleves);
        for (int i = 0; i < l.Noeuds.size(); ++i) {
            const TNoeudDocument &n = l.Noeuds.at(i);
            QStringList cours;
            for (const TNoeudDocument &m : n.Enfants)
                cours << m.Champ(QStringLiteral("Cours"));
            EXPECT_EQ(cours, c.enfants.at(i));
            EXPECT_EQ(n.Champ(QStringLiteral("TITULAIRE")), titulaires);
            EXPECT_EQ(n.Champ(QStringLiteral("Classe")), Classe(QStringLiteral("3G"))->GetLibelle());
        }
    }
    const TListeDeliberation p2 = CommentairesPeriode(contexte, ids, 2);
    const TNoeudDocument &n = p2.Noeuds.at(0);
    EXPECT_EQ(n.Champ(QStringLiteral("NomPeriode")), QStringLiteral("Pâques"));
    EXPECT_EQ(n.Enfants.at(0).Texte, s1);
    EXPECT_EQ(n.Enfants.at(0).Champ(QStringLiteral("Remarques")), QStringLiteral("Des progrès"));
    // The titular node carries two labels: its own text is "Titulaire", while its Cours field,
    // compared in the loop above, reads "Commentaire du titulaire".
    EXPECT_EQ(n.Enfants.at(1).Texte, QStringLiteral("Titulaire"));
    EXPECT_EQ(n.Enfants.at(1).Champ(QStringLiteral("NomProfesseur")), titulaires);
    EXPECT_EQ(n.Enfants.at(1).Champ(QStringLiteral("Remarques")), QStringLiteral("Élève sérieux"));
    // The year has spaces around the dash here, while the annual recap prints "2024-2025". The two
    // formats must stay distinct.
    EXPECT_EQ(ReportFieldValue(p2.Variables, QStringLiteral("AnneeScolaire")), QStringLiteral("2024 - 2025"));

    // Nothing in the period: the information box.
    const TListeDeliberation vide = CommentairesPeriode(contexte, ids, 3);
    EXPECT_EQ(vide.Boite, TBoiteListe::Information);
    EXPECT_EQ(vide.Texte, QStringLiteral("Il n'y a aucune information à imprimer"));
}

// With the earlier card of the year shown, its period, class and titulars.
TEST_F(RecapitulatifsBulletinTest, PeriodCommentsOfTheEarlierCard)
{
    const int eleve = fixture.school.classChangerId;
    ASSERT_GT(eleve, 0);
    // An earlier card of 2G's definition, a remark in its first period.
    const int definition =
        FirstValue(QStringLiteral("SELECT MIN(BULLETINCLASSEID) FROM BULLETIN_CLASSE WHERE CODEETUDE = '2G'"))
            .toInt();
    // A fixed id lets the period and subject rows below refer to the card without reading it back.
    const int carte = 990001;
    ExecSql(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "VALUES (%1, %2, %3, %4)")
            .arg(carte)
            .arg(eleve)
            .arg(fixture.year)
            .arg(definition));
    for (int p = 1; p <= 3; ++p)
        ExecSql(QStringLiteral(
                    "INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) VALUES (%1, "
                    "%2, 0)")
                    .arg(carte)
                    .arg(p));
    // Cours() would not do here: it joins through all the cards of the pupil, who now has two, and
    // could return a subject of the other class. This query starts from the 2G definition, so the
    // remark lands on a subject of the earlier card.
    const int cours =
        FirstValue(QStringLiteral("SELECT mc.MATIERESCLASSEID FROM MATIERES_CLASSES mc JOIN "
                                  "BULLETIN_CLASSE bc ON bc.CODEETUDE = mc.CODEETUDE AND bc.CODEGRILLE = "
                                  "mc.CODEGRILLE AND bc.ANNEESCOLAIRE = mc.ANNEESCOLAIRE WHERE "
                                  "bc.BULLETINCLASSEID = %1 AND mc.POS = 1")
                       .arg(definition))
            .toInt();
    Insere(QStringLiteral(
               "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE, REMARQUE1) "
               "VALUES (:p0, 1, :p1, '12', :p2)"),
           {carte, cours, QStringLiteral("Avant le changement")});
    Charge();

    const QStringList ids{QString::number(eleve)};
    // The last argument asks for the earlier card. The same ids and period without it end in the
    // information box, as the last check of this test shows, so the remark must not leak from one
    // card to the other.
    const TListeDeliberation ancien = CommentairesPeriode(contexte, ids, 1, true);
    ASSERT_TRUE(ancien.Imprime());
    ASSERT_EQ(ancien.Noeuds.size(), 1);
    const TNoeudDocument &n = ancien.Noeuds.at(0);
    TClasse *c2 = Classe(QStringLiteral("2G"));
    EXPECT_EQ(n.Champ(QStringLiteral("Classe")), c2->GetLibelle());
    ASSERT_NE(c2->GetTitulaire(), nullptr);
    // Only the start is compared, since a co-titular's name may follow the titular's after " / ".
    EXPECT_TRUE(n.Champ(QStringLiteral("TITULAIRE")).startsWith(c2->GetTitulaire()->GetDisplayName()));
    ASSERT_EQ(n.Enfants.size(), 1);
    EXPECT_EQ(n.Enfants.at(0).Champ(QStringLiteral("Remarques")), QStringLiteral("Avant le changement"));
    // The current card has no remark in that period.
    EXPECT_EQ(CommentairesPeriode(contexte, ids, 1).Boite, TBoiteListe::Information);
}

TEST_F(RecapitulatifsBulletinTest, RoadMapMarksEveryLineAndCreatesAMissingCard)
{
    // ABS is one of the codes in this comma-separated list. The road map is then expected to print
    // it unchanged, without the "/20" that follows a numeric mark.
    DataModule1->SetParameter(QStringLiteral("CODE_NC"), QStringLiteral("NC,ABS"));
    SetDeliberationLine(fixture.Id("3G.refuse"), fixture.year, 2, 2, QStringLiteral("ABS"));
    // An empty mark with a remark: the line must stay in the road map with its remark but without
    // CoteMat.
    SetDeliberationLine(fixture.Id("3G.refuse"), fixture.year, 2, 3, QString(), QStringLiteral("Absent"));
    const int sansCarte = fixture.Id("3G.aob");
    // The id has to be read before the deletions, as nothing leads to it once the card is gone.
    const int carte = Carte("3G.aob");
    // The subject and period rows go before the card they refer to, so that none is left pointing
    // at a deleted card.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(carte));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1").arg(carte));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE BULLETINID = %1").arg(carte));
    Charge();

    // This builder also writes: for 3G.aob, who has no card left, it is expected to store one. The
    // count below must be exactly 1, so neither a missing card nor a second one passes.
    const TListeDeliberation l = FeuilleDeRoute(contexte, Ids({"3G.refuse", "3G.aob"}));
    ASSERT_TRUE(l.Imprime());
    EXPECT_EQ(l.Modele, QStringLiteral("FeuilleDeRouteInformative"));
    ASSERT_EQ(l.Noeuds.size(), 2);
    const TNoeudDocument &refuse = l.Noeuds.at(0);
    EXPECT_EQ(refuse.Champ(QStringLiteral("NomPeriode")), QStringLiteral("Pâques"));
    // Champ() gives an empty string for a field that is not there, which is why the third subject
    // shows as "" in this list.
    QStringList cotes;
    for (const TNoeudDocument &m : refuse.Enfants)
        cotes << m.Champ(QStringLiteral("CoteMat"));
    // 9,95/20, a code as it is, no mark no "CoteMat", 10/20; no titular node.
    EXPECT_EQ(cotes, (QStringList{"9,95/20", "ABS", "", "10/20"}));
    EXPECT_EQ(refuse.Enfants.at(2).Champ(QStringLiteral("Remarques")), QStringLiteral("Absent"));
    EXPECT_EQ(refuse.Enfants.at(0).Champ(QStringLiteral("Remarques")), QString());

    // The card was made (and stored) for the pupil who had none.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(sansCarte))
            .toInt(),
        1);
    const TNoeudDocument &aob = l.Noeuds.at(1);
    EXPECT_EQ(aob.Enfants.size(), 4);
    // HasReportField tells a field that is absent from one that is empty, which Champ() cannot do.
    // All four subjects are listed for the new card, none with a mark.
    for (const TNoeudDocument &m : aob.Enfants)
        EXPECT_FALSE(HasReportField(m.Champs, QStringLiteral("CoteMat")));
}

TEST_F(RecapitulatifsBulletinTest, AnnualAndComplementaryCommentRecaps)
{
    // 9001 is the category of 9002 and 9003. 9004 has no parent and no children, so it is a
    // comment outside any category.
    Commentaire(9001, QStringLiteral("Attitude"), QString(), 0);
    Commentaire(9002, QStringLiteral("Travaille régulièrement"), QStringLiteral("Continuer ainsi"), 9001);
    Commentaire(9003, QStringLiteral("Bavarde"), QStringLiteral("Se concentrer"), 9001);
    Commentaire(9004, QStringLiteral("Sans catégorie"), QString(), 0);
    // Comment 9002 is chosen for subject 1 in periods 1 and 3, and for subject 2 in period 2. The
    // annual recap must merge the first two into one line "P1, P3" and give subject 2 its own line
    // "P2".
    Choisit("3G.admis", 1, 1, 9002);
    Choisit("3G.admis", 3, 1, 9002);
    Choisit("3G.admis", 2, 2, 9002);
    Choisit("3G.admis", 2, 3, 9003);
    Choisit("3G.admis", 2, 4, 9004);
    Charge();
    TClasse *c3 = Classe(QStringLiteral("3G"));

    // An unknown class key next to a valid one is ignored. Alone, it leads to the warning box
    // checked at the end of this test.
    const TListeDeliberation annuel =
        RecapitulatifAnnuel(contexte, {c3->CleClasse, QStringLiteral("inconnue")});
    ASSERT_TRUE(annuel.Imprime());
    EXPECT_EQ(ReportFieldValue(annuel.Variables, QStringLiteral("AnneeScolaire")),
              QStringLiteral("2024-2025"));
    ASSERT_EQ(Textes(annuel.Noeuds), QStringList{Eleve("3G.admis")->GetNomMajuscule()});
    const TNoeudDocument &n = annuel.Noeuds.at(0);
    EXPECT_EQ(n.Champ(QStringLiteral("LibellePeriode")), QStringLiteral("Juin"));
    EXPECT_EQ(n.Champ(QStringLiteral("PrenomEleve")), Eleve("3G.admis")->PRENOM);
    // The annual recap puts the chosen comments directly under the pupil, without a category
    // level, so the uncategorised 9004 appears here.
    EXPECT_EQ(Textes(n.Enfants), (QStringList{"Travaille régulièrement", "Bavarde", "Sans catégorie"}));
    const TNoeudDocument &travail = n.Enfants.at(0);
    ASSERT_EQ(travail.Enfants.size(), 2);
    // The field names do not match their content in this recap: Comment holds the subject label
    // and Conseil the list of periods. In the complementary recap below, Conseil holds the advice
    // stored with the comment.
    EXPECT_EQ(travail.Enfants.at(0).Champ(QStringLiteral("Comment")), fixture.subjectLabels.at(0));
    EXPECT_EQ(travail.Enfants.at(0).Champ(QStringLiteral("Conseil")), QStringLiteral("P1, P3"));
    EXPECT_EQ(travail.Enfants.at(1).Champ(QStringLiteral("Conseil")), QStringLiteral("P2"));

    // The last graded period (the second) by category; a comment without
    // category is not printed.
    const TListeDeliberation compl_ = CommentairesComplementaires(contexte, {c3->CleClasse});
    ASSERT_TRUE(compl_.Imprime());
    ASSERT_EQ(compl_.Noeuds.size(), 1);
    const TNoeudDocument &m = compl_.Noeuds.at(0);
    EXPECT_EQ(m.Champ(QStringLiteral("LibellePeriode")), QStringLiteral("Pâques"));
    ASSERT_EQ(Textes(m.Enfants), QStringList{"Attitude"});
    const TNoeudDocument &cat = m.Enfants.at(0);
    EXPECT_EQ(cat.Champ(QStringLiteral("Titre")), QStringLiteral("Attitude"));
    ASSERT_EQ(Textes(cat.Enfants), (QStringList{"Travaille régulièrement", "Bavarde"}));
    EXPECT_EQ(cat.Enfants.at(0).Champ(QStringLiteral("Conseil")), QStringLiteral("Continuer ainsi"));
    // Only subject 2 is named, because it is the one for which 9002 was chosen in period 2. The
    // choices for subject 1 in periods 1 and 3 must not show.
    EXPECT_EQ(cat.Enfants.at(0).Champ(QStringLiteral("Cours")), fixture.subjectLabels.at(1));
    EXPECT_EQ(cat.Enfants.at(1).Champ(QStringLiteral("Cours")), fixture.subjectLabels.at(2));

    // No class, no chosen comment.
    EXPECT_EQ(RecapitulatifAnnuel(contexte, {}).Texte,
              QStringLiteral("Veuillez sélectionner une ou plusieurs classes"));
    EXPECT_EQ(CommentairesComplementaires(contexte, {QStringLiteral("inconnue")}).Boite,
              TBoiteListe::Avertissement);
    // A known class where no comment was chosen gives a plain message, unlike the warning for a
    // class that cannot be found.
    const TListeDeliberation rien =
        CommentairesComplementaires(contexte, {Classe(QStringLiteral("4G"))->CleClasse});
    EXPECT_EQ(rien.Boite, TBoiteListe::Message);
    EXPECT_EQ(rien.Texte, QStringLiteral("Aucune information à imprimer"));
}

TEST_F(RecapitulatifsBulletinTest, PeriodNamesOfTheAnnualRecap)
{
    // Positions count from 0: 0 to 2 are the periods P1 to P3, 3 and 4 the examinations EX1 and
    // EX2. So {0, 3} gives "P1, EX1", and an empty list gives an empty text.
    const struct
    {
        QList<int> positions;
        const char *texte;
    } cas[] = {
        {{0, 3}, "P1, EX1"}, {{0, 1, 2, 3, 4}, "P1, P2, P3, EX1, EX2"}, {{4}, "EX2"}, {{2}, "P3"}, {{}, ""}};
    for (const auto &c : cas)
        EXPECT_EQ(PeriodesRecapitulatif(c.positions), QString::fromLatin1(c.texte));
}

TEST_F(RecapitulatifsBulletinTest, CompetenceRecapKinds)
{
    // A heading and three competences of the first subject of 5G, evaluated
    // for one pupil: acquired, in progress, not acquired.
    const int cours = Cours("5G.areo", 1);
    ExecSql(QStringLiteral(
        "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, FLG_TITRE) "
        "VALUES (801, 'Fr', '1', 'Savoirs', '.', 1), (802, 'Fr', '1.1', 'Lire', '.', 0), "
        "(803, 'Fr', '1.2', 'Écrire', '.', 0), (804, 'Fr', '1.3', 'Parler', '.', 0)"));
    // Links 900 to 903 attach competences 801 to 804 to the subject at positions 1 to 4, with the
    // heading first.
    for (int i = 0; i < 4; ++i)
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                               "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                    .arg(900 + i)
                    .arg(801 + i)
                    .arg(cours)
                    .arg(i + 1));
    const char *const evaluations[] = {"A", "CA", "NA"};
    // The evaluations start at 802, so the heading 801 gets none: 802 is "A", 803 "CA" and 804
    // "NA".
    for (int i = 0; i < 3; ++i)
        Insere(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                           "COMPETENCE_ID, EVALUATION) VALUES (:p0, 1, :p1, :p2, :p3)"),
            {Carte("5G.areo"), cours, 802 + i, QString::fromLatin1(evaluations[i])});
    Charge();

    const QStringList ids = Ids({"5G.areo", "5G.rapport"});
    struct Cas
    {
        int genre;
        const char *modele;
        QStringList competences;
        QStringList acquis, enCours, nonAcquis;
    };
    // Kind 1 leaves out the competence in progress, so "Écrire" is missing and the lists have two
    // entries. Kind 2 keeps all three. Index i of each list is the same competence, with its
    // evaluation in just one of the three columns.
    const Cas cas[] = {{1, "RecapitulatifCompetence", {"Lire", "Parler"}, {"A", ""}, {"", ""}, {"", "NA"}},
                       {2,
                        "RecapitulatifCompetenceComplet",
                        {"Lire", "Écrire", "Parler"},
                        {"A", "", ""},
                        {"", "CA", ""},
                        {"", "", "NA"}}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.genre);
        const TListeDeliberation l = RecapitulatifCompetences(contexte, ids, c.genre);
        EXPECT_EQ(l.Modele, QString::fromLatin1(c.modele));
        EXPECT_EQ(l.Titre, QStringLiteral("Récapitulatif des compétences"));
        // The pupil without evaluated competence is left out.
        ASSERT_EQ(Textes(l.Noeuds), QStringList{Eleve("5G.areo")->GetNomPrenom()});
        const TNoeudDocument &n = l.Noeuds.at(0);
        EXPECT_EQ(n.Champ(QStringLiteral("Age")), QString::number(Eleve("5G.areo")->GetAge()));
        ASSERT_EQ(Textes(n.Enfants), QStringList{fixture.subjectLabels.at(0)});
        const TNoeudDocument &m = n.Enfants.at(0);
        // The texts come from LIBELLE2; the "." stored in LIBELLE would show up here if the other
        // column were read. The heading "Savoirs" must not appear among the competences.
        EXPECT_EQ(Textes(m.Enfants), c.competences);
        QStringList acquis, enCours, nonAcquis;
        for (const TNoeudDocument &k : m.Enfants) {
            acquis << k.Champ(QStringLiteral("Acquis"));
            enCours << k.Champ(QStringLiteral("EnCours"));
            nonAcquis << k.Champ(QStringLiteral("NonAcquis"));
            // The totals are repeated on every competence node. The total in progress exists only
            // for kind 2, in line with the competences that each kind prints.
            EXPECT_EQ(k.Champ(QStringLiteral("TotAcquis")), QStringLiteral("1"));
            EXPECT_EQ(k.Champ(QStringLiteral("TotNonAcquis")), QStringLiteral("1"));
            EXPECT_EQ(HasReportField(k.Champs, QStringLiteral("TotEnCours")), c.genre == 2);
        }
        EXPECT_EQ(acquis, c.acquis);
        EXPECT_EQ(enCours, c.enCours);
        EXPECT_EQ(nonAcquis, c.nonAcquis);
        EXPECT_EQ(m.Enfants.at(0).Champ(QStringLiteral("NumCompetence")), QStringLiteral("1.1"));
    }
}

TEST_F(RecapitulatifsBulletinTest, ModularCommentsKeepModulesWithRemarks)
{
    // 6G's first subject is evaluated by two modules.
    const int cours = Cours("6G.epreuve", 1);
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET SEUIL = 2 WHERE MATIERESCLASSEID = %1").arg(cours));
    int id = 7000;
    // Each call takes the next id from 7001 on. The subject id was looked up for 6G.epreuve and
    // also serves the other 6G roles.
    auto module = [&](const char *role, int num, const QString &pourcent, const QString &remarque) {
        Insere(QStringLiteral(
                   "INSERT INTO BULLETIN_ELEVE_MATIERE_MODUL (BULLETIN_ELEV_MAT_MODUL_ID, BULLETIN_ID, "
                   "MATIERE_ID, MODULE_NUM, POURCENTAGE, REMARQUES) VALUES (:p0, :p1, :p2, :p3, :p4, :p5)"),
               {++id, Carte(role), cours, num, pourcent, remarque});
    };
    // The remark decides what is kept. For 6G.epreuve, module 1 stays and module 2, at 70 without
    // a remark, goes. 6G.DFPC stays with a remark but no percentage. 6G.progression has only a
    // percentage, so the whole pupil drops out.
    module("6G.epreuve", 1, QStringLiteral("45"), QStringLiteral("À retravailler"));
    module("6G.epreuve", 2, QStringLiteral("70"), QString()); // a percentage, no remark
    module("6G.DFPC", 2, QString(), QStringLiteral("Pas évalué"));
    module("6G.progression", 1, QStringLiteral("80"), QString());
    Charge();

    const QList<TEleve *> eleves{Eleve("6G.epreuve"), Eleve("6G.DFPC"), Eleve("6G.progression")};
    const TListeDeliberation l = CommentairesModulaires(contexte, eleves);
    ASSERT_TRUE(l.Imprime());
    EXPECT_EQ(l.Modele, QStringLiteral("CommentairesModules"));
    ASSERT_EQ(Textes(l.Noeuds),
              (QStringList{Eleve("6G.epreuve")->GetNomPrenom(), Eleve("6G.DFPC")->GetNomPrenom()}));
    const TNoeudDocument &e = l.Noeuds.at(0);
    ASSERT_EQ(Textes(e.Enfants), QStringList{fixture.subjectLabels.at(0)});
    ASSERT_EQ(Textes(e.Enfants.at(0).Enfants), QStringList{"Module 1"});
    const TNoeudDocument &m1 = e.Enfants.at(0).Enfants.at(0);
    EXPECT_EQ(m1.Champ(QStringLiteral("Module")), QStringLiteral("1"));
    EXPECT_EQ(m1.Champ(QStringLiteral("ModulePourcent")), QStringLiteral("45%"));
    // At 45% the module is flagged as failed. The second pupil's module has no percentage, and
    // there the flag must be absent, not set to 0.
    EXPECT_EQ(m1.Champ(QStringLiteral("ModuleEchec")), QStringLiteral("1"));
    EXPECT_EQ(m1.Champ(QStringLiteral("Remarques")), QStringLiteral("À retravailler"));
    const TNoeudDocument &m2 = l.Noeuds.at(1).Enfants.at(0).Enfants.at(0);
    EXPECT_EQ(m2.Texte, QStringLiteral("Module 2"));
    EXPECT_FALSE(HasReportField(m2.Champs, QStringLiteral("ModuleEchec")));
    EXPECT_FALSE(HasReportField(m2.Champs, QStringLiteral("ModulePourcent")));

    EXPECT_EQ(CommentairesModulaires(contexte, {Eleve("6G.progression")}).Texte,
              QStringLiteral("Aucune information à imprimer"));

    // The configured schools: the background colour of the percentage (its
    // flag off), the bare percentage for a colour-blind pupil only.
    GlobalParams.FaseParticulier = true;
    QList<bool> daltoniens;
    // Stands in for the colour lookup and records the flag it is given. It returns 1000 plus the
    // percentage only when the background is asked for, so the expected "1045" proves that 45 was
    // passed and that the text colour (-1) was not used.
    contexte.CouleurModule = [&](const QString &pourcentage, bool daltonien, bool fond) {
        daltoniens << daltonien;
        return fond ? 1000 + pourcentage.toInt() : -1;
    };
    // The false pass must come first, because the true pass writes the colour-blind flag to the
    // database and it stays there.
    for (const bool daltonien : {false, true}) {
        SCOPED_TRACE(daltonien);
        if (daltonien) {
            const int id = fixture.Id(QStringLiteral("6G.epreuve"));
            // Removing the existing row first leaves the pupil with one health row. No Charge()
            // follows, so the flag has to be read after this point and not kept from the first
            // pass.
            ExecSql(QStringLiteral("DELETE FROM SANTE_ELEVE WHERE ELEVE_ID = %1").arg(id));
            ExecSql(
                QStringLiteral("INSERT INTO SANTE_ELEVE (ELEVE_ID, FLG_DALTONIEN) VALUES (%1, 1)").arg(id));
        }
        const TListeDeliberation c = CommentairesModulaires(contexte, {Eleve("6G.epreuve")});
        ASSERT_TRUE(c.Imprime());
        const TNoeudDocument &m = c.Noeuds.at(0).Enfants.at(0).Enfants.at(0);
        EXPECT_EQ(m.Champ(QStringLiteral("ModuleCouleur")), QStringLiteral("1045"));
        // Without the flag the colour replaces the percentage, and the field is empty. With it the
        // figure is added to the colour, as "45" without the percent sign used in the default
        // layout.
        EXPECT_EQ(m.Champ(QStringLiteral("ModulePourcent")), daltonien ? QStringLiteral("45") : QString());
    }
    // The lookup must be told false even for the colour-blind pupil, whose flag only adds the
    // printed figure.
    EXPECT_FALSE(daltoniens.contains(true));
}

TEST_F(RecapitulatifsBulletinTest, SecondSessionExaminations)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G")), Classe(QStringLiteral("4G"))};
    const TListeDeliberation l = ExamensSecondeSession(contexte, ElevesDe(classes));
    ASSERT_TRUE(l.Imprime());
    EXPECT_EQ(l.Titre, QStringLiteral("Liste des examens de 2e session"));
    EXPECT_FALSE(l.Gabarit.isEmpty());
    // In the classes' order, each pupil with his postponed subjects.
    ASSERT_EQ(l.Noeuds.size(), 3);
    const QStringList &s = fixture.subjectLabels;
    const struct
    {
        const char *role;
        QStringList cours;
    } cas[] = {{"3G.ajourne", {s.at(0), s.at(1)}}, {"4G.ajourne", {s.at(1)}}, {"4G.remiseNiveau", {s.at(2)}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.role);
        // Finds the node by the pupil's name; the null check must stay fatal, because the pointer
        // is dereferenced just below.
        const TNoeudDocument *n = Noeud(l.Noeuds, Eleve(c.role)->GetNomPrenom());
        ASSERT_NE(n, nullptr);
        QStringList cours;
        for (const TNoeudDocument &m : n->Enfants)
            cours << m.Champ(QStringLiteral("Cours"));
        EXPECT_EQ(cours, c.cours);
    }
    // Pins the order of the classes: 3G was passed first, so the first node must belong to it.
    EXPECT_EQ(l.Noeuds.at(0).Champ(QStringLiteral("Classe")), classes.at(0)->GetLibelle());
    EXPECT_FALSE(l.Noeuds.at(0).Champ(QStringLiteral("Titulaire")).isEmpty());

    // 6G has no postponed subject in the fixture, so the builder returns a message and not an
    // empty document.
    const TListeDeliberation vide = ExamensSecondeSession(contexte, ElevesDe({Classe(QStringLiteral("6G"))}));
    EXPECT_EQ(vide.Boite, TBoiteListe::Message);
    EXPECT_EQ(vide.Texte, QStringLiteral("Aucune information à imprimer"));
}

} // namespace
