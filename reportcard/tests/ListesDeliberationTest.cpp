// The class council's lists on the deliberation fixture: who is listed,
// in which group and order, with which values, and the boxes shown instead
// of an empty print.

#include "reportcard/tests/DeliberationTestBase.h"

#include "documents/ReportFields.h"
#include "platform/report/ReportTemplate.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/ModelesListes.h"

namespace {

class ListesDeliberationTest : public DeliberationTestBase
{
};

// The percentage is rounded to one decimal before it is compared with 50. 49.94 becomes 49.9 and
// belongs to the annual list; 49.96 becomes 50, so it can only enter the list by hours.
TEST_F(ListesDeliberationTest, FailureListsSplitAtTheDisplayedFiftyPercent)
{
    TClasse *c3 = Classe(QStringLiteral("3G"));
    const QList<TClasse *> classes{c3};
    const QList<TEleve *> eleves = ElevesDe(classes);
    const TListeDeliberation annuel = ListeEchecAnnuel(contexte, classes, eleves);
    const TListeDeliberation septante = ListeEchec70PourcentHeures(contexte, classes, eleves);
    ASSERT_TRUE(annuel.Imprime());
    ASSERT_TRUE(septante.Imprime());
    EXPECT_EQ(annuel.Modele, QStringLiteral("ListeEleveEchecAnnuel"));
    EXPECT_EQ(septante.Modele, QStringLiteral("ListeEleveEchec70PourcentHeure"));
    EXPECT_EQ(annuel.Titre, QStringLiteral("Liste des élèves en échec annuel"));
    // Both lists print the same title, so the layout name above is what tells them apart.
    EXPECT_EQ(septante.Titre, annuel.Titre);

    struct Cas
    {
        // Key of a pupil in the fixture; Nom and Eleve turn it into the name searched for and the
        // pupil object.
        const char *role;
        bool premiere;
        bool seconde;
        const char *pourcentage;
        const char *echecs;
    };
    // 49.94 % in the first list only; 49.96 % and 55 % with 75 % of the
    // hours failed in the second; 49.96 % with half the hours in neither.
    const Cas cas[] = {{"3G.refuse", true, false, "49,9%", "1"},
                       {"3G.ajourne", false, true, "50%", "3"},
                       {"3G.admis", false, true, "55%", "3"},
                       {"3G.aob", false, false, "", ""}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.role);
        // Noeud gives null when no node has that text, which is how absence is tested. The pointer
        // leads into the list's own nodes, so the list must outlive it.
        const TNoeudDocument *a = Noeud(annuel.Noeuds, Nom(c.role));
        const TNoeudDocument *s = Noeud(septante.Noeuds, Nom(c.role));
        EXPECT_EQ(a != nullptr, c.premiere);
        EXPECT_EQ(s != nullptr, c.seconde);
        // No case expects a pupil in both lists, so whichever node was found carries the values.
        // 3G.aob is in neither and stops here, which is why its expected strings are empty.
        const TNoeudDocument *n = a ? a : s;
        if (!n)
            continue;
        EXPECT_EQ(n->Champ(QStringLiteral("Nom")), Eleve(c.role)->GetNomPrenom());
        EXPECT_EQ(n->Champ(QStringLiteral("NomClasse")), c3->GetLibelle());
        EXPECT_EQ(n->Champ(QStringLiteral("Pourcentage")), QString::fromUtf8(c.pourcentage));
        EXPECT_EQ(n->Champ(QStringLiteral("TotEchec")), QString::fromLatin1(c.echecs));
    }
    // The cases name four of the class's five pupils. The sizes catch an extra node, such as one
    // for the pupil who left: one node for 3G.refuse here, two for 3G.ajourne and 3G.admis below.
    EXPECT_EQ(annuel.Noeuds.size(), 1);
    EXPECT_EQ(septante.Noeuds.size(), 2);
    EXPECT_EQ(ReportFieldValue(annuel.Variables, QStringLiteral("NomEcole")),
              QStringLiteral("Athénée du Val"));
    EXPECT_EQ(ReportFieldValue(annuel.Variables, QStringLiteral("AnneeScolaire")),
              QStringLiteral("2024-2025"));
}

// The progress window is told each pupil, and its last position at the end
// even when a pupil who left was not walked (it closes there).
TEST_F(ListesDeliberationTest, FailureListProgressEndsAtTheLastPosition)
{
    QList<QPair<int, int>> positions;
    QStringList textes;
    // The callback holds references to the two locals above, so it may only be called while this
    // test body runs.
    contexte.Progression = [&](int position, int dernier, const QString &texte) {
        positions.append({position, dernier});
        textes << texte;
    };
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    const QList<TEleve *> eleves = ElevesDe(classes);
    // Four pupils who are walked and the one who left; the positions expected below depend on this
    // count.
    ASSERT_EQ(eleves.size(), 5);
    ListeEchecAnnuel(contexte, classes, eleves);
    // Five calls are expected although only four pupils are walked: 1 to 4 out of 5, then the
    // closing 5 out of 5. Without that last call the window would stay at 4 of 5.
    ASSERT_EQ(positions.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(positions.at(i), qMakePair(i + 1, 5));
    EXPECT_EQ(positions.last(), qMakePair(5, 5));
    EXPECT_TRUE(textes.contains(Eleve("3G.aob")->GetNomPrenom()));
    EXPECT_FALSE(textes.contains(Eleve("3G.quitte")->GetNomPrenom()));
}

TEST_F(ListesDeliberationTest, ListsRefuseWithoutClassOrPupil)
{
    using Fabrique =
        TListeDeliberation (*)(const TContexteListes &, const QList<TClasse *> &, const QList<TEleve *> &);
    // The lists with this exact signature share one loop. The condensed list can also take a page
    // length, so its type does not fit the pointer and it is called on its own below.
    const Fabrique listes[] = {ListeEchecAnnuel,  ListeEchec70PourcentHeures, RegistrePreparatoire,
                               PalmaresParClasse, PalmaresParNiveau,          RegistreOfficiel};
    for (Fabrique f : listes) {
        // Classes and pupils are both missing here, and the text speaks of classes: that check
        // comes before the one on pupils.
        const TListeDeliberation l = f(contexte, {}, {});
        EXPECT_EQ(l.Boite, TBoiteListe::Avertissement);
        EXPECT_EQ(l.Texte, QStringLiteral("Veuillez sélectionner une ou plusieurs classes"));
        EXPECT_TRUE(l.Noeuds.isEmpty());
    }
    EXPECT_EQ(ListeResultatsCondensee(contexte, {}, {}).Texte, MessageSelectionClasses);

    // Classes chosen but none of their pupils: the failure lists and the
    // honour list by year say so; the other lists print empty.
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    EXPECT_EQ(ListeEchecAnnuel(contexte, classes, {}).Texte,
              QStringLiteral("Aucun élève concerné n'a été trouvé"));
    // An empty result is a plain message, whereas a missing selection of classes is a warning.
    EXPECT_EQ(ListeEchec70PourcentHeures(contexte, classes, {}).Boite, TBoiteListe::Message);
    const TListeDeliberation niveau = PalmaresParNiveau(contexte, classes, {});
    EXPECT_EQ(niveau.Boite, TBoiteListe::Message);
    EXPECT_EQ(niveau.Texte, QStringLiteral("Aucune information à imprimer"));
    const TListeDeliberation registre = RegistrePreparatoire(contexte, classes, {});
    // A register without pupils still prints: the class keeps its node, with no children under it.
    EXPECT_TRUE(registre.Imprime());
    ASSERT_EQ(registre.Noeuds.size(), 1);
    EXPECT_TRUE(registre.Noeuds.at(0).Enfants.isEmpty());
}

TEST_F(ListesDeliberationTest, PreparatoryRegisterBySession)
{
    // June: every pupil present, the failed subjects of those who failed one.
    const QList<TClasse *> juin{Classe(QStringLiteral("3G"))};
    // The result is kept in a variable because the references taken below point into its nodes;
    // they would dangle if taken from a temporary.
    const TListeDeliberation r1 = RegistrePreparatoire(contexte, juin, ElevesDe(juin));
    ASSERT_EQ(r1.Noeuds.size(), 1);
    const TNoeudDocument &classe = r1.Noeuds.at(0);
    EXPECT_EQ(classe.Champ(QStringLiteral("NomClasse")), juin.at(0)->GetLibelle());
    EXPECT_EQ(classe.Enfants.size(), 4); // the pupil who left is not there
    struct Cas
    {
        const char *role;
        QList<int> matieres; // positions of the failed subjects
        const char *resultat;
    };
    // Failed subjects are listed whatever the decision: 3G.admis passes with 55% and still shows
    // three. 3G.aob shows two at 50%, although it appears in neither failure list.
    const Cas cas[] = {{"3G.refuse", {0}, "49,9%"},
                       {"3G.ajourne", {0, 1, 2}, "50%"},
                       {"3G.admis", {0, 1, 2}, "55%"},
                       {"3G.aob", {0, 1}, "50%"}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.role);
        const TNoeudDocument *n = Noeud(classe.Enfants, Nom(c.role));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Champ(QStringLiteral("Nom")), Nom(c.role));
        EXPECT_EQ(n->Champ(QStringLiteral("Prenom")), Eleve(c.role)->PRENOM);
        EXPECT_EQ(n->Champ(QStringLiteral("Resultat")), QString::fromLatin1(c.resultat));
        QStringList attendues;
        // Positions are turned into the fixture's labels in ascending order, and the comparison
        // covers order as well as content.
        for (int m : c.matieres)
            attendues << fixture.subjectLabels.at(m);
        EXPECT_EQ(Textes(n->Enfants), attendues);
        for (const TNoeudDocument &m : n->Enfants)
            EXPECT_FALSE(m.Champ(QStringLiteral("Pourcent")).isEmpty());
    }

    // September: only the code-3 pupils, with their postponed subjects.
    contexte.Session = 2;
    // The session travels in contexte, so it is changed before the register is built again, this
    // time for a class with pupils postponed to September.
    const QList<TClasse *> septembre{Classe(QStringLiteral("4G"))};
    const TListeDeliberation r2 = RegistrePreparatoire(contexte, septembre, ElevesDe(septembre));
    ASSERT_EQ(r2.Noeuds.size(), 1);
    ASSERT_EQ(Textes(r2.Noeuds.at(0).Enfants), QStringList{Nom("4G.ajourne")});
    const TNoeudDocument &aj = r2.Noeuds.at(0).Enfants.at(0);
    // Only subject 1 is expected here, while the official register lists subjects 1 and 3 for the
    // same pupil. The two registers do not choose subjects in the same way, so one cannot supply
    // the expected values of the other.
    ASSERT_EQ(Textes(aj.Enfants), QStringList{fixture.subjectLabels.at(1)});
    EXPECT_EQ(aj.Enfants.at(0).Champ(QStringLiteral("Matiere")), fixture.subjectLabels.at(1));
}

TEST_F(ListesDeliberationTest, HonourListByClassGroupsAndOrder)
{
    // 3G comes first in the selection, but the honour list orders classes by label. The nodes are
    // therefore looked up by label further down and not by position.
    const QList<TClasse *> classes{Classe(QStringLiteral("3G")),
                                   Classe(QStringLiteral("1G"), QStringLiteral("B"))};
    const TListeDeliberation l = PalmaresParClasse(contexte, classes, ElevesDe(classes));
    ASSERT_TRUE(l.Imprime());
    EXPECT_EQ(l.Modele, QStringLiteral("Palmares"));
    // Classes by label.
    ASSERT_EQ(l.Noeuds.size(), 2);
    // The order is asked of AvantPalmares, which also sorts the pupils below, so the test does not
    // depend on the labels and names the fixture holds.
    EXPECT_TRUE(AvantPalmares(l.Noeuds.at(0).Texte, l.Noeuds.at(1).Texte));

    const TNoeudDocument *c3 = Noeud(l.Noeuds, classes.at(0)->GetLibelle());
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(c3->Champ(QStringLiteral("AvecRestriction")), QStringLiteral("* Avec restrictions"));
    EXPECT_EQ(c3->Champ(QStringLiteral("TypeEnseignement")), QStringLiteral("ENSEIGNEMENT GENERAL"));
    EXPECT_EQ(c3->Champ(QStringLiteral("AnneeEtude")), QStringLiteral("TROISIEME ANNÉE"));
    // A group's text is its sort key, not what is printed: the leading characters put admitted
    // pupils before postponed and refused ones. The printed heading is in TypeResultat.
    EXPECT_EQ(Textes(c3->Enfants), (QStringList{"1Aréussi", "7Aajourne", "9Arefuse"}));
    const TNoeudDocument &admis = c3->Enfants.at(0);
    EXPECT_EQ(admis.Champ(QStringLiteral("TypeResultat")), QStringLiteral("Sont admis(es)"));
    // A pupil admitted with restrictions shares the group of those admitted without. Only the star
    // after the first name tells them apart, and the class's AvecRestriction line explains it.
    QStringList noms{Nom("3G.admis"), Nom("3G.aob")};
    std::sort(noms.begin(), noms.end(), AvantPalmares);
    EXPECT_EQ(Textes(admis.Enfants), noms);
    const TNoeudDocument *aob = Noeud(admis.Enfants, Nom("3G.aob"));
    ASSERT_NE(aob, nullptr);
    EXPECT_EQ(aob->Champ(QStringLiteral("Prenom")), Eleve("3G.aob")->PRENOM + QStringLiteral("*"));
    EXPECT_EQ(Noeud(admis.Enfants, Nom("3G.admis"))->Champ(QStringLiteral("Prenom")),
              Eleve("3G.admis")->PRENOM);

    // 1G B: the first degree's headings; code 12 has no group.
    const TNoeudDocument *c1 = Noeud(l.Noeuds, classes.at(1)->GetLibelle());
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->Champ(QStringLiteral("TypeEnseignement")), QStringLiteral("1er DEGRÉ COMMUN"));
    // With no restriction to explain, the field holds a single space and not an empty text.
    EXPECT_EQ(c1->Champ(QStringLiteral("AvecRestriction")), QStringLiteral(" "));
    EXPECT_EQ(Textes(c1->Enfants), (QStringList{"2AC3D", "3Dadmis3SDO", "5AAdmis2D", "6AOrient1S"}));
    for (const TNoeudDocument &g : c1->Enfants)
        EXPECT_EQ(Noeud(g.Enfants, Nom("1GB.2DIFC")), nullptr);
}

TEST_F(ListesDeliberationTest, HonourListByYearKeysAndCodesWithoutGroup)
{
    QList<TClasse *> classes;
    for (const char *c : {"1G", "2G", "4G", "6G"})
        classes << Classe(QString::fromLatin1(c));
    // Added last, so classes.at(4) below is 1G B. Both first-year classes end up under the one
    // node "1".
    classes << Classe(QStringLiteral("1G"), QStringLiteral("B"));
    const QList<TEleve *> eleves = ElevesDe(classes);
    const TListeDeliberation l = PalmaresParNiveau(contexte, classes, eleves);
    ASSERT_TRUE(l.Imprime());
    EXPECT_EQ(l.Modele, QStringLiteral("PalmaresColonne"));
    // Year 4 decided nothing with a group in June (codes 3 wait, 30 has none).
    EXPECT_EQ(Textes(l.Noeuds), (QStringList{"1", "2", "4", "6"}));
    const TNoeudDocument *an1 = Noeud(l.Noeuds, QStringLiteral("1"));
    ASSERT_NE(an1, nullptr);
    EXPECT_EQ(an1->Champ(QStringLiteral("Niveau")), QStringLiteral("1re année"));
    // The groups of 1G and 1G B are merged and sorted by key. Keys are not shared with the list by
    // class: 1G B has 2AC3D there, while its C3D pupil is found under 2C3D here.
    EXPECT_EQ(Textes(an1->Enfants), (QStringList{"1ACE1D", "2Aadmis", "2Aadmis2CPIA", "2C3D", "2DadmisCEFA",
                                                 "3A1Admis1C", "3Dadmis3SDO", "5AAdmis2D", "6AOrient1S"}));
    const TNoeudDocument *an2 = Noeud(l.Noeuds, QStringLiteral("2"));
    ASSERT_NE(an2, nullptr);
    EXPECT_EQ(Noeud(an2->Enfants, QStringLiteral("4ACOrient2S"))->Champ(QStringLiteral("TypeResultat")),
              QStringLiteral("Sont orientés vers la 2e année supplémentaire"));
    const TNoeudDocument *pupil = Noeud(Noeud(an1->Enfants, QStringLiteral("2C3D"))->Enfants, Nom("1GB.C3D"));
    ASSERT_NE(pupil, nullptr);
    // Pupils of several classes are mixed in a year, so each carries its class twice: the short
    // form, where 1G B becomes "1 B", and the full label.
    EXPECT_EQ(pupil->Champ(QStringLiteral("Classe")), QStringLiteral("1 B"));
    EXPECT_EQ(pupil->Champ(QStringLiteral("NomClasse")), classes.at(4)->GetLibelle());
    const TNoeudDocument *an4 = Noeud(l.Noeuds, QStringLiteral("4"));
    ASSERT_NE(an4, nullptr);
    EXPECT_EQ(Textes(an4->Enfants), QStringList{"7Aajourne"});
    // 4G.ajourne stands alone here. 4G.admisSeptembre and 4G.refuseSeptembre are absent, although
    // the official register shows both as postponed in June.
    EXPECT_EQ(Textes(an4->Enfants.at(0).Enfants), QStringList{Nom("4G.ajourne")});
    const TNoeudDocument *an6 = Noeud(l.Noeuds, QStringLiteral("6"));
    ASSERT_NE(an6, nullptr);
    EXPECT_EQ(Textes(an6->Enfants), (QStringList{"1ProgNorm", "1ReinsertionOrdinaire", "2Epreuve",
                                                 "2ReinsertionSpecial", "9DFPC"}));
    // Codes 12, 17 and 30 appear in no group of either list.
    const TListeDeliberation parClasse = PalmaresParClasse(contexte, classes, eleves);
    // Each group of both lists is searched, so a pupil filed under an unexpected key is found too.
    // The role is added to the message because the nested loops would not show which pupil failed.
    for (const char *role : {"1GB.2DIFC", "2G.CEB", "4G.remiseNiveau"})
        for (const TListeDeliberation *liste : {&l, &parClasse})
            for (const TNoeudDocument &racine : liste->Noeuds)
                for (const TNoeudDocument &g : racine.Enfants)
                    EXPECT_EQ(Noeud(g.Enfants, Nom(role)), nullptr) << role;
}

TEST_F(ListesDeliberationTest, OfficialRegisterSessionsCertificatesAndLeavers)
{
    QList<TClasse *> classes;
    for (const char *c : {"3G", "4G", "5G", "6G"})
        classes << Classe(QString::fromLatin1(c));
    const TListeDeliberation l = RegistreOfficiel(contexte, classes, ElevesDe(classes));
    // One node a class; positions 0, 2 and 3 are used below for 3G, 5G and 6G.
    ASSERT_EQ(l.Noeuds.size(), 4);
    EXPECT_EQ(ReportFieldValue(l.Variables, QStringLiteral("LocaliteEcole")), QStringLiteral("Namur"));
    const TNoeudDocument &c3 = l.Noeuds.at(0);
    EXPECT_EQ(c3.Champ(QStringLiteral("CodeClasse")), QStringLiteral("3G"));
    EXPECT_EQ(c3.Champ(QStringLiteral("Niveau")), QStringLiteral("3"));
    // The honour list puts a heading in the field of this name; the register puts a number there.
    EXPECT_EQ(c3.Champ(QStringLiteral("TypeEnseignement")), QStringLiteral("1"));
    // The pupil who left with a June decision is listed; the one without
    // decision is not.
    EXPECT_NE(Noeud(c3.Enfants, Nom("3G.quitte")), nullptr);
    EXPECT_EQ(Noeud(l.Noeuds.at(2).Enfants, Nom("5G.quitte")), nullptr);

    struct Cas
    {
        const char *role;
        const char *juin;
        const char *septembre;
        QList<int> ajournes; // positions of the subjects listed
    };
    // Results are written in the masculine and adapted to the pupil below. An empty September
    // means no second result, as for 4G.ajourne; 4G.admisSeptembre keeps June's "Ajourné" beside
    // "Admis".
    const Cas cas[] = {
        {"3G.ajourne", "Ajourné", "", {0, 1, 2}},       {"3G.admis", "Admis", "", {}},
        {"4G.admisSeptembre", "Ajourné", "Admis", {0}}, {"4G.refuseSeptembre", "Ajourné", "Refusé", {0, 1}},
        {"4G.ajourne", "Ajourné", "", {1, 3}},          {"4G.libre", "Elève libre", "", {}}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.role);
        TEleve *e = Eleve(c.role);
        const TNoeudDocument *n = nullptr;
        // The case does not give the class as such, so the class nodes are searched in turn and
        // the first match is kept. Two pupils with the same surname in these classes would be
        // confused.
        for (const TNoeudDocument &cl : l.Noeuds)
            if (!n)
                n = Noeud(cl.Enfants, e->NOM.toUpper());
        ASSERT_NE(n, nullptr);
        const bool fille = e->GetInfo().SEXE_TYPE.startsWith(QLatin1Char('F'));
        // Adds the feminine ending for a girl: "Ajourné" becomes "Ajournée" and "Admis" becomes
        // "Admise". An empty text passes through unchanged, so a missing September result needs no
        // case of its own.
        auto genre = [fille](const char *m) -> QString {
            QString t = QString::fromUtf8(m);
            if (fille && (t.startsWith(QStringLiteral("Ajourné")) || t.startsWith(QStringLiteral("Refusé")) ||
                          t == QStringLiteral("Admis")))
                t += QStringLiteral("e");
            return t;
        };
        EXPECT_EQ(n->Champ(QStringLiteral("ResultatJuin")),
                  QString::fromUtf8(c.juin) == QStringLiteral("Elève libre") ? QStringLiteral("Elève libre")
                                                                             : genre(c.juin));
        EXPECT_EQ(n->Champ(QStringLiteral("ResultatSeptembre")), genre(c.septembre));
        QStringList matieres;
        for (int m : c.ajournes)
            matieres << fixture.subjectLabels.at(m);
        // Joining no subjects gives an empty text, so a pupil with nothing postponed must have an
        // empty field.
        EXPECT_EQ(n->Champ(QStringLiteral("ResAjourne")), matieres.join(QStringLiteral(" - ")));
        EXPECT_EQ(n->Champ(QStringLiteral("MatriculeEleve")), e->GetMatricule());
        EXPECT_EQ(n->Champ(QStringLiteral("DateNaissance")),
                  e->NAISSANCE_DATE.ToDate().toString(QStringLiteral("dd.MM.yyyy")));
    }

    // Certificates: qualification passed in June, management failed in
    // September, complementary competences postponed in June.
    const TNoeudDocument &c6 = l.Noeuds.at(3);
    struct Cert
    {
        const char *role;
        QStringList champs;
    };
    // The digit is the session: CG1=E with CG2=N is management postponed in June, then failed in
    // September. CQ1 and CG1 are present even without a result, while CG2 and ACC1 appear only for
    // the pupils who have one.
    const Cert certs[] = {{"6G.reinsertionOrdinaire", {"CQ1=O", "CG1="}},
                          {"6G.reinsertionSpecial", {"CQ1=", "CG1=E", "CG2=N"}},
                          {"6G.epreuve", {"CQ1=", "CG1=", "ACC1=E"}},
                          {"6G.DFPC", {"CQ1=", "CG1="}}};
    for (const Cert &c : certs) {
        SCOPED_TRACE(c.role);
        const TNoeudDocument *n = Noeud(c6.Enfants, Nom(c.role));
        ASSERT_NE(n, nullptr);
        QStringList obtenus;
        // All the certificate lines are gathered, not just the expected ones, so an unexpected
        // certificate fails the comparison. Both sides are sorted because their order is not
        // tested.
        for (const QString &l2 : n->Champs)
            if (l2.startsWith(QStringLiteral("CQ")) || l2.startsWith(QStringLiteral("CG")) ||
                l2.startsWith(QStringLiteral("ACC")))
                obtenus << l2;
        obtenus.sort();
        QStringList attendus = c.champs;
        attendus.sort();
        EXPECT_EQ(obtenus, attendus);
    }
}

TEST_F(ListesDeliberationTest, CondensedListPairsColumnsAndPages)
{
    // Three classes make two pairs, 3G with 5G and then 2G alone. Pairs follow the selection and
    // not the labels, otherwise 2G would come first.
    const QList<TClasse *> classes{Classe(QStringLiteral("3G")), Classe(QStringLiteral("5G")),
                                   Classe(QStringLiteral("2G"))};
    const TListeDeliberation l = ListeResultatsCondensee(contexte, classes, ElevesDe(classes));
    ASSERT_TRUE(l.Imprime());
    EXPECT_EQ(l.Modele, QStringLiteral("Tableau"));
    EXPECT_EQ(ReportFieldValue(l.Variables, QStringLiteral("SessionMois")), QStringLiteral("JUIN 2025"));
    ASSERT_EQ(l.Noeuds.size(), 2);
    EXPECT_EQ(l.Noeuds.at(0).Champ(QStringLiteral("Classe")), classes.at(0)->GetLibelle());
    EXPECT_EQ(l.Noeuds.at(0).Champ(QStringLiteral("Classe2")), classes.at(1)->GetLibelle());
    EXPECT_EQ(l.Noeuds.at(1).Champ(QStringLiteral("Classe2")), QStringLiteral(" "));

    // 3G: four pupils beside 5G's four; the one who left is in neither.
    const TNoeudDocument &paire = l.Noeuds.at(0);
    ASSERT_EQ(paire.Enfants.size(), 4);
    // A row holds two unrelated pupils side by side, so the search must name the column. The
    // right-hand fields bear the same names with a "2" added.
    auto ligneDe = [&](const char *role, bool seconde) -> const TNoeudDocument * {
        for (const TNoeudDocument &n : paire.Enfants)
            if (n.Champ(seconde ? QStringLiteral("NomEleve2") : QStringLiteral("NomEleve")) ==
                Eleve(role)->NOM)
                return &n;
        return nullptr;
    };
    struct Cas
    {
        const char *role;
        bool seconde;
        const char *resultat;
        QString commu;
    };
    const QString s0 = fixture.subjectLabels.at(0), s1 = fixture.subjectLabels.at(1),
                  s2 = fixture.subjectLabels.at(2);
    // Spaces belong to the expected text: a lone space when there is nothing to say, two after
    // "Autorisé en". The forms and sections are a bit mask, here bits 1 and 3, which makes 2 + 8 =
    // 10.
    const Cas cas[] = {
        {"3G.ajourne", false, "AJO",
         QStringLiteral(" ") + s0 + QLatin1Char(',') + s1 + QLatin1Char(',') + s2 +
             QStringLiteral(" (différé)")},
        {"3G.aob", false, "AOB",
         QStringLiteral(" Sauf en ") + TexteRestrictions(Eleve("3G.aob")->GetEtude(), false)},
        {"3G.refuse", false, "AOC", QStringLiteral(" ")},
        {"5G.formesSections", true, "3FS",
         QStringLiteral(" Autorisé en  ") + TexteFormesSections((1 << 1) | (1 << 3))},
        {"5G.areo", true, "ARéo", QStringLiteral(" ")},
        {"5G.rapport", true, "Rap. compét.", QStringLiteral(" ")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.role);
        const TNoeudDocument *n = ligneDe(c.role, c.seconde);
        ASSERT_NE(n, nullptr);
        const QString suffixe = c.seconde ? QStringLiteral("2") : QString();
        EXPECT_EQ(n->Champ(QStringLiteral("PrenomEleve") + suffixe), Eleve(c.role)->PRENOM);
        EXPECT_EQ(n->Champ(QStringLiteral("Resultat") + suffixe), QString::fromUtf8(c.resultat));
        EXPECT_EQ(n->Champ(QStringLiteral("Commu") + suffixe), c.commu);
    }
    // The expected text for 3G.aob was built with this same function. If it returned nothing, both
    // sides would read " Sauf en " and the case would pass without testing any restriction.
    EXPECT_FALSE(TexteRestrictions(Eleve("3G.aob")->GetEtude(), false).isEmpty());
    EXPECT_EQ(paire.Champ(QStringLiteral("LegendeClass1")),
              QStringLiteral("AOA = Admis(e)\r\nAOB = Admis(e) avec restriction\r\nAJO = Ajourné(e)  \r\n"
                             "AOC = Refusé(e)\r\n"));

    // NO_AJOURNE hides the postponed subjects.
    GlobalParams.NO_AJOURNE = true;
    const TListeDeliberation sans = ListeResultatsCondensee(contexte, {classes.at(0)}, ElevesDe(classes));
    for (const TNoeudDocument &n : sans.Noeuds.at(0).Enfants)
        if (n.Champ(QStringLiteral("NomEleve")) == Eleve("3G.ajourne")->NOM)
            EXPECT_EQ(n.Champ(QStringLiteral("Commu")), QStringLiteral(" "));
    // The setting would also apply to the lists built below, so it is put back first.
    GlobalParams.NO_AJOURNE = false;

    // A pair longer than a page goes on over further pair records, the
    // longer column setting the count: 2G has six pupils.
    const QList<TClasse *> deux{Classe(QStringLiteral("2G")), Classe(QStringLiteral("3G"))};
    // With four rows a page, 2G's six pupils need two records, of 4 and 2 rows. 3G's four fit in
    // the first, so the right column of the second is blank, while the class label on the left is
    // repeated.
    const TListeDeliberation pages = ListeResultatsCondensee(contexte, deux, ElevesDe(deux), 4);
    ASSERT_EQ(pages.Noeuds.size(), 2);
    EXPECT_EQ(pages.Noeuds.at(0).Enfants.size(), 4);
    EXPECT_EQ(pages.Noeuds.at(1).Enfants.size(), 2);
    EXPECT_EQ(pages.Noeuds.at(1).Champ(QStringLiteral("Classe")), deux.at(0)->GetLibelle());
    EXPECT_EQ(pages.Noeuds.at(1).Enfants.at(0).Champ(QStringLiteral("NomEleve2")), QStringLiteral(" "));
    // The selection applies to the second class too.
    QList<TEleve *> sansAdmis = ElevesDe(deux);
    // 3G is the right-hand class of this pair, so the pupil removed from the selection is looked
    // for in the second column.
    sansAdmis.removeAll(Eleve("3G.admis"));
    const TListeDeliberation choisie = ListeResultatsCondensee(contexte, deux, sansAdmis);
    for (const TNoeudDocument &n : choisie.Noeuds.at(0).Enfants)
        EXPECT_NE(n.Champ(QStringLiteral("NomEleve2")), Eleve("3G.admis")->NOM);
}

TEST_F(ListesDeliberationTest, ShortClassNamesAndLegends)
{
    // One class object serves all the cases. Each case sets all four fields, so nothing is left
    // over from the one before.
    TClasse classe(ecole.get());
    struct Cas
    {
        int niveau;
        int type;
        const char *code;
        const char *sous;
        const char *attendu;
    };
    // The code is either kept, as in "3TQ B", or replaced by the level: 1G A gives "1 A", and G13
    // at level 2 gives "2BIS C". G11OC gets "Compl." as well.
    const Cas cas[] = {{3, 3, "3TQ", "B", "3TQ B"},
                       {1, 1, "1G", "A", "1 A"},
                       {1, 7, "G11OC", "A", "1BISCompl. A"},
                       {2, 0, "G13", "C", "2BIS C"},
                       {5, 5, "5CEFA", "D", "5CEFA D"}};
    for (const Cas &c : cas) {
        classe.Niveau = c.niveau;
        classe.TypeEnseignement = static_cast<std::uint8_t>(c.type);
        classe.ClasseCode = QString::fromLatin1(c.code);
        classe.SousClasse = QString::fromLatin1(c.sous);
        EXPECT_EQ(ClasseCourte(classe), QString::fromUtf8(c.attendu));
    }
    // The legend has its own order: 24 is given before 3, yet AJO comes first. 99 and 0 add no
    // line.
    EXPECT_EQ(LegendeResultats({24, 3, 99, 0}),
              QStringLiteral("AJO = Ajourné(e)  \r\nARéo = Réorientation\r\n"));
    EXPECT_EQ(LegendeResultats({}), QString());
    // The trailing spaces are part of the label, and the two sexes differ in more than the ending,
    // so one form cannot be derived from the other.
    EXPECT_EQ(ResultLabelShort(8, QStringLiteral("M")), QStringLiteral("Admis en 1re Commune      "));
    EXPECT_EQ(ResultLabelShort(8, QStringLiteral("F")), QStringLiteral("Admise en 1re année commune"));
    EXPECT_EQ(ResultLabelShort(11, QStringLiteral("F")), QStringLiteral("Réussite du 1er degré"));
    // A sex other than M or F gives an empty label, even for code 1.
    EXPECT_EQ(ResultLabelShort(1, QStringLiteral("X")), QString());
    // Only the letters a to z are raised, so each "é" stays as it is.
    EXPECT_EQ(MajusculesAZ(QStringLiteral("enseignement général")), QStringLiteral("ENSEIGNEMENT GéNéRAL"));
}

} // namespace

namespace {

// Every name of the lists and recaps answers a layout the engine reads, from
// the window's template store, with the three list bands.
TEST(ModelesListes, EveryNameHasAFamilyLayout)
{
    // Guards the loop below, which would pass without checking anything if the list were empty.
    // Adding or removing a layout name means changing this number.
    ASSERT_EQ(NomsModelesListes().size(), 16);
    for (const QString &nom : NomsModelesListes()) {
        SCOPED_TRACE(nom.toStdString());
        const QByteArray gabarit = TFrmBulletinDocument::Modele(nom);
        ASSERT_FALSE(gabarit.isEmpty());
        // The window's store and the direct call must give the same bytes for a name, so that what
        // is checked here is also what the window uses.
        EXPECT_EQ(gabarit, ModeleListeDeliberation(nom));
        TReportTemplate t;
        QString erreur;
        // The reading fills t, and the band search below needs it, so a layout that cannot be read
        // ends the test here with the reader's own message.
        ASSERT_TRUE(ReadReportTemplate(gabarit, nom, t, &erreur)) << erreur.toStdString();
        EXPECT_NE(t.FindBand(QStringLiteral("MasterData1")), nullptr);
        EXPECT_TRUE(QStringList({"liste", "registre", "recapitulatif"}).contains(FamilleModeleListe(nom)));
    }
    EXPECT_EQ(FamilleModeleListe(QStringLiteral("RegistreDeliberationOfficiel")), QStringLiteral("registre"));
    EXPECT_EQ(FamilleModeleListe(QStringLiteral("Palmares")), QStringLiteral("liste"));
    EXPECT_EQ(FamilleModeleListe(QStringLiteral("RapportConseil")), QStringLiteral("recapitulatif"));
    // A name outside these lists gives an empty layout and not a default one.
    EXPECT_TRUE(ModeleListeDeliberation(QStringLiteral("Resultat")).isEmpty());
}

} // namespace
