/*
 * Checks the constant string lists that the program reads by position, where an entry added, lost
 * or moved would shift the meaning of a stored or computed index. The first test fixes each size
 * and the places of the empty entries, and the second samples known positions. The last two deal
 * with the decision wordings, which hold a masculine and a feminine block in one list, reached by
 * adding an offset to the decision number.
 */
#include <gtest/gtest.h>

#include "core/ConstantLists.h"

#include <QRegularExpression>

// A list changed on purpose needs its row here changed too. An empty first entry makes the
// numbering start at 1: Mois has 13 entries so that Mois[12] is December.
TEST(ConstantLists, EveryListHasItsEntries)
{
    struct Case
    {
        const char *name;
        // A reference and not a copy: the loop below recognises DecisionsCertificat by its
        // address, which a copied list would not share.
        const QStringList &list;
        int size;
        bool emptyFirst;
    };
    const Case cases[] = {
        {"ModesEnvoi", ModesEnvoi, 2, false},
        {"ModulesDocuments", ModulesDocuments, 13, false},
        {"OptionsRepas", OptionsRepas, 6, true},
        {"TypesProduitRepas", TypesProduitRepas, 9, true},
        {"QualificationsAgronomie", QualificationsAgronomie, 9, true},
        {"Ordinaux10", Ordinaux10, 11, true},
        {"Ordinaux11", Ordinaux11, 12, true},
        {"CodesCoursPhilosophiques", CodesCoursPhilosophiques, 9, true},
        {"CoursPhilosophiques", CoursPhilosophiques, 9, true},
        {"CodesLangues", CodesLangues, 9, true},
        {"Langues", Langues, 9, true},
        {"TypesConnexionGsm", TypesConnexionGsm, 3, false},
        {"PhrasesRestriction", PhrasesRestriction, 3, true},
        {"TypesMembreJury", TypesMembreJury, 3, false},
        {"CodesGrilleHistorique", CodesGrilleHistorique, 28, false},
        {"CodesGrilleOrdinaires", CodesGrilleOrdinaires, 27, false},
        {"LibellesSexe", LibellesSexe, 3, true},
        {"ArticlesSexe", ArticlesSexe, 3, true},
        {"CodesSexe", CodesSexe, 3, true},
        {"TitresCourts", TitresCourts, 4, true},
        {"Titres", Titres, 4, true},
        {"CodesSexe2", CodesSexe2, 3, true},
        {"TypesEvaluationUaa", TypesEvaluationUaa, 4, true},
        {"CategoriesConvive", CategoriesConvive, 6, false},
        {"MoisRetrogrades", MoisRetrogrades, 16, false},
        {"MoisScolaires14", MoisScolaires14, 14, false},
        {"MoisScolairesMinuscules", MoisScolairesMinuscules, 12, false},
        {"Mois", Mois, 13, true},
        {"Jours", Jours, 8, true},
        {"ModulesDroits", ModulesDroits, 15, false},
        {"CodesFormeSection", CodesFormeSection, 7, true},
        {"FormesSections", FormesSections, 7, true},
        {"AnneesEtude", AnneesEtude, 8, true},
        {"PeriodesExamen", PeriodesExamen, 3, true},
        {"AbrevTypesEnseignement", AbrevTypesEnseignement, 12, true},
        {"Sections", Sections, 3, true},
        {"FormesFeminin", FormesFeminin, 5, true},
        {"Formes", Formes, 5, true},
        {"TitresEnseignement", TitresEnseignement, 6, true},
        {"TypesEnseignementFeminin", TypesEnseignementFeminin, 10, true},
        {"TypesEnseignementMasculin", TypesEnseignementMasculin, 12, true},
        {"EchelleVisaEmploi", EchelleVisaEmploi, 6, true},
        {"CodesCoteBulletin", CodesCoteBulletin, 6, false},
        {"CodesValidation", CodesValidation, 3, false},
        {"EchelleAE", EchelleAE, 5, false},
        {"EchelleABCDR", EchelleABCDR, 5, false},
        {"CodesOfficielsAnnee", CodesOfficielsAnnee, 16, true},
        {"LibellesOfficielsAnnee", LibellesOfficielsAnnee, 16, true},
        {"DecisionsCodes", DecisionsCodes, 31, true},
        {"DecisionsCourtes", DecisionsCourtes, 31, true},
        {"DecisionsLibelles", DecisionsLibelles, 31, true},
        {"DecisionsCertificat", DecisionsCertificat, 31, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.list.size(), c.size) << c.name;
        // Checks emptiness both ways: an entry that should have text must have some, and entry 0
        // must be empty exactly when emptyFirst says so. DecisionsCertificat is the one list with
        // further gaps, at 18 and 19.
        for (qsizetype i = 0; i < c.list.size(); ++i)
            EXPECT_EQ(c.list[i].isEmpty(),
                      (i == 0 && c.emptyFirst) || (&c.list == &DecisionsCertificat && (i == 18 || i == 19)))
                << c.name << " " << i;
    }
    // The two grids share their first 27 codes in the same order, and the longer one adds "FORME
    // 3" as its 28th. A code inserted in one must go into the other at the same place.
    EXPECT_EQ(CodesGrilleHistorique.mid(0, 27), CodesGrilleOrdinaires);
    EXPECT_EQ(CodesGrilleHistorique.last(), QStringLiteral("FORME 3"));
    EXPECT_EQ(CodesSexe2, CodesSexe);
    EXPECT_EQ(PhrasesRestriction[1], PhrasesRestriction[2]);
}

TEST(ConstantLists, LookupsOfTheWindows)
{
    // Days count from Sunday = 1 to Saturday = 7. QDate::dayOfWeek() starts with Monday = 1, so
    // its result cannot be used here as it is.
    EXPECT_EQ(Jours[1], QStringLiteral("Dimanche"));
    EXPECT_EQ(Jours[7], QStringLiteral("Samedi"));
    EXPECT_EQ(Mois[12], QStringLiteral("Décembre"));
    EXPECT_EQ(MoisRetrogrades[0], QStringLiteral("Juillet"));
    // The list runs over more than twelve months, so a late entry has to say that it belongs to
    // the following year.
    EXPECT_EQ(MoisRetrogrades[15], QStringLiteral("Novembre année suivante"));
    EXPECT_EQ(Titres[3], QStringLiteral("Mademoiselle"));
    EXPECT_EQ(TitresCourts[3], QStringLiteral("Mlle"));
    EXPECT_EQ(ModulesDroits[11], QStringLiteral("Lumeval"));
    EXPECT_EQ(CodesOfficielsAnnee[15], QStringLiteral("1 D2 3 SDO"));
    EXPECT_EQ(LibellesOfficielsAnnee[15],
              QStringLiteral("la troisième année de différenciation et d'orientation"));
    EXPECT_EQ(DecisionsCodes[30], QStringLiteral("Eprv"));
    // The two trailing spaces are part of the expected value.
    EXPECT_EQ(DecisionsLibelles[3], QStringLiteral("Ajourné(e)  "));
}

// Each list has 93 entries, three blocks of 31. The first block is empty, the second holds the
// masculine wording and the third the feminine one. Entry 0 of a block is empty too, so decisions
// 1 to 30 lie at 32 to 61 and at 63 to 92.
TEST(ConstantLists, DecisionWordingByIndexAndSex)
{
    const QStringList *lists[] = {&PhrasesDecision, &PhrasesDecision2, &DecisionsBulletin,
                                  &DecisionsBulletinLongues};
    for (const QStringList *list : lists) {
        // An ASSERT, because the loop and the checks after it read fixed positions up to 92.
        ASSERT_EQ(list->size(), 93);
        for (int i = 0; i < 93; ++i)
            EXPECT_EQ((*list)[i].isEmpty(), i <= 31 || i == 62) << i;
    }
    // Decision 3 shows the offsets at work: 3 + 31 = 34 for the masculine wording, 3 + 62 = 65 for
    // the feminine one.
    EXPECT_EQ(3 + DecisionOffsetGarcon, 34);
    EXPECT_EQ(3 + DecisionOffsetFille, 65);
    EXPECT_TRUE(PhrasesDecision[34].startsWith(QStringLiteral("est ajourné : il doit, pour être admis ")));
    EXPECT_TRUE(
        PhrasesDecision[65].startsWith(QStringLiteral("est ajournée : elle doit, pour être admise ")));
    EXPECT_EQ(PhrasesDecision[62], QString());
    // For decision 10 this list ends the sentence with a full stop and PhrasesDecision does not,
    // so the two cannot be exchanged.
    EXPECT_EQ(PhrasesDecision2[10 + 31],
              QStringLiteral("est orienté en 3e année dans les formes et sections."));
    EXPECT_EQ(PhrasesDecision[10 + 31],
              QStringLiteral("est orienté en 3e année dans les formes et sections"));
    EXPECT_EQ(PhrasesDecision2[27 + 62], QStringLiteral("est orientée vers le DFPC."));
    EXPECT_EQ(DecisionsBulletin[8 + 62], QStringLiteral("Admise en 1re année commune"));
    EXPECT_EQ(DecisionsBulletinLongues[24 + 62], QStringLiteral("Réorientée"));
}

// The feminine entries are the masculine ones with the agreement made on
// whole words, but for the few written out.
TEST(ConstantLists, FeminineEntriesAgreeWithTheMasculineOnes)
{
    // Applied in turn to the whole text. A further agreement used in the lists needs its pair
    // here, or the comparison below fails.
    const std::pair<const char *, const char *> agreements[] = {
        {"admis", "admise"},     {"ajourné", "ajournée"},     {"refusé", "refusée"},
        {"orienté", "orientée"}, {"réorienté", "réorientée"}, {"il doit", "elle doit"},
    };
    // Takes the text by value and returns the changed copy. Each pair is tried in small letters
    // and with a capital, for wordings that begin with the participle.
    auto feminine = [&](QString text) {
        for (auto [m, f] : agreements) {
            for (bool capital : {false, true}) {
                QString from = QString::fromUtf8(m), to = QString::fromUtf8(f);
                if (capital) {
                    from[0] = from[0].toUpper();
                    to[0] = to[0].toUpper();
                }
                // The lookarounds keep "admis" from matching inside "admise", and "orienté" inside
                // "réorienté". The Unicode option matters for the second: without it é does not
                // count as a word character, and a match could begin right after it.
                text.replace(QRegularExpression(QStringLiteral("(?<!\\w)") +
                                                    QRegularExpression::escape(from) +
                                                    QStringLiteral("(?!\\w)"),
                                                QRegularExpression::UseUnicodePropertiesOption),
                             to);
            }
        }
        return text;
    };
    // The numbers are the decisions whose feminine wording the simple replacement does not give.
    // They are left out of the comparison, so a change to one of them may pass unnoticed here.
    const std::pair<const QStringList *, std::vector<int>> lists[] = {{&PhrasesDecision, {}},
                                                                      {&PhrasesDecision2, {27}},
                                                                      {&DecisionsBulletin, {8, 9}},
                                                                      {&DecisionsBulletinLongues, {6, 8}}};
    for (const auto &[list, writtenOut] : lists)
        for (int d = 1; d <= 30; ++d)
            if (std::find(writtenOut.begin(), writtenOut.end(), d) == writtenOut.end()) {
                // For decision 3, entry 34 begins "est ajourné : il doit, pour être admis" and
                // becomes "est ajournée : elle doit, pour être admise", which is how entry 65 must
                // begin.
                EXPECT_EQ((*list)[d + DecisionOffsetFille], feminine((*list)[d + DecisionOffsetGarcon])) << d;
            }
    // Checks the stored text itself, at 2 + 62 = 64, for an agreement in the middle of a sentence.
    EXPECT_NE(PhrasesDecision[2 + DecisionOffsetFille].indexOf(QStringLiteral("l'élève est admise")), -1);
}
