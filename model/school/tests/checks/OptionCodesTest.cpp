/*
 * Checks how the option code of a grid is read, written and listed, and how reference frame
 * options are found for a class code. The fixture fills class codes, grids and pupils in its
 * constructor, so the rows are there when a test calls Load and queries the resulting object.
 * Writes are compared in three places: the return value, the loaded grid object and the row read
 * back with Scalar. Output arguments start with a dummy or leftover value, which shows whether a
 * call replaces or extends them.
 */
#include "model/school/tests/checks/ChecksFixture.h"

#include "core/base/Messages.h"

class OptionCodes : public ChecksDb
{
protected:
    // 4TQB and 3PA are created without an option code while the other three grids have one; the
    // tests on empty codes depend on that difference.
    OptionCodes()
    {
        AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("4TQA"), 3, 4, QStringLiteral("1234"));
        AddClassCode(QStringLiteral("4 TQ"), QStringLiteral("4TQB"), 3, 4);
        AddClassCode(QStringLiteral("3 P"), QStringLiteral("3PA"), 2, 3);
        AddClassCode(QStringLiteral("1 D3 3C X"), QStringLiteral("3CX"), 3, 3, QStringLiteral("4444"));
        AddClassCode(QStringLiteral("5 TQ"), QStringLiteral("5TQA"), 3, 5, QStringLiteral("5555"));
        // Seven pupils over five grids: 4TQA and 3PA have two each, so a list built per pupil
        // would show them twice, and 4TQB has exactly one, which a later count relies on.
        struct P
        {
            const char *classe, *grille;
        } pupils[] = {{"4 TQ", "4TQA"}, {"4 TQ", "4TQA"},     {"4 TQ", "4TQB"}, {"3 P", "3PA"},
                      {"3 P", "3PA"},   {"1 D3 3C X", "3CX"}, {"5 TQ", "5TQA"}};
        for (const P &p : pupils) {
            Etude e;
            e.classe = QString::fromLatin1(p.classe);
            e.grille = QString::fromLatin1(p.grille);
            AddStudy(AddPupil(QStringLiteral("Option"), e.grille), e);
        }
    }
};

TEST_F(OptionCodes, CodesAreReadAndWrittenWithoutRegardToCase)
{
    auto ecole = Load(kYear, false, true);
    // The old text must be overwritten, so a call that leaves its output alone cannot pass.
    QString code = QStringLiteral("ancien");
    ecole->GetCodeOptionGrille(QStringLiteral("4 tq"), QStringLiteral("4tqa"), code);
    EXPECT_EQ(code, QStringLiteral("1234"));
    // The variable still holds 1234 from the call above; an unknown grid has to empty it.
    ecole->GetCodeOptionGrille(QStringLiteral("4 TQ"), QStringLiteral("INCONNUE"), code);
    EXPECT_EQ(code, QString());
    QString libelle;
    ecole->GetLibelleOfficielGrilleTable(QStringLiteral("3 P"), QStringLiteral("3PA"), libelle);
    EXPECT_EQ(libelle, QStringLiteral("Libellé 3PA"));

    // A grid GRILLE does not hold: nothing written, nothing said, false.
    bool trouvee = true;
    // The flag starts as true, so the false checked below can only come from the call.
    EXPECT_FALSE(ecole->SetCodeOptionGrille(QStringLiteral("4 TQ"), QStringLiteral("INCONNUE"),
                                            QStringLiteral("0001"), &trouvee));
    EXPECT_FALSE(trouvee);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE GRILLE_CODE = 'INCONNUE'")).toInt(),
              0);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// Written one after the other on one grid: the four digits are kept as typed,
// anything else is refused with the support message and changes nothing.
TEST_F(OptionCodes, OnlyFourDigitsAreWrittenAndTheyComeBackAsWritten)
{
    const QString support = QStringLiteral("Une erreur s'est produite pendant l'enregistrement du code "
                                           "d'option.\r\nVeuillez contacter votre support technique.");
    auto ecole = Load(kYear, false, true);
    // This pointer is read again after every write to see that memory follows the table, so the
    // loaded school must stay alive through the loop.
    TGrille *cachee = ecole->Grilles->GetGrille(QStringLiteral("4 TQ"), QStringLiteral("4TQB"));
    ASSERT_NE(cachee, nullptr);
    EXPECT_EQ(cachee->GetCodeOptionGrp(), QString());
    // The order matters, as a refused entry expects what the previous one left: 2345 survives four
    // refusals. "12'A" and "1 34" have four characters, so length alone does not decide. Outer
    // blanks are dropped: " 0001 " gives 0001, and a lone blank clears the code to null.
    struct Case
    {
        const char *ecrit;
        bool refuse;
        QVariant stocke; // null: none
    } cases[] = {
        {"2345", false, QStringLiteral("2345")},
        {"12'A", true, QStringLiteral("2345")},
        {"123", true, QStringLiteral("2345")},
        {"12345", true, QStringLiteral("2345")},
        {"1 34", true, QStringLiteral("2345")},
        {" ", false, QVariant()},
        {" 0001 ", false, QStringLiteral("0001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ecrit);
        // Shown keeps the boxes of earlier cases, so only the growth since this point is compared.
        const int avant = boxes.Shown().size();
        if (c.refuse)
            boxes.Script(MessageAnswer::Ok);
        // The caller's codes may differ in case from the row's.
        bool trouvee = false;
        EXPECT_EQ(ecole->SetCodeOptionGrille(QStringLiteral("4 tq"), QStringLiteral("4tqb"),
                                             QString::fromLatin1(c.ecrit), &trouvee),
                  !c.refuse);
        // A refused code still reports the grid as found, which tells it apart from a missing
        // grid, where both results are false.
        EXPECT_TRUE(trouvee);
        ASSERT_EQ(boxes.Shown().size(), avant + (c.refuse ? 1 : 0));
        if (c.refuse) {
            EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Error);
            EXPECT_EQ(boxes.Shown().last().text, support);
        }
        const QVariant stocke =
            Scalar(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = '4TQB'"));
        // A null and an empty string both give an empty toString, so nullness is compared
        // separately.
        EXPECT_EQ(stocke.isNull(), c.stocke.isNull());
        EXPECT_EQ(stocke.toString(), c.stocke.toString());
        EXPECT_EQ(cachee->GetCodeOptionGrp(), c.stocke.toString());
    }

    // Another year's objects read the code back as written.
    auto relue = Load(kYear, false, true);
    QString code;
    relue->GetCodeOptionGrille(QStringLiteral("4 TQ"), QStringLiteral("4TQB"), code);
    EXPECT_EQ(code, QStringLiteral("0001"));
    EXPECT_EQ(relue->Grilles->GetGrille(QStringLiteral("4 TQ"), QStringLiteral("4TQB"))->GetCodeOptionGrp(),
              QStringLiteral("0001"));
    // The final count of 1 proves that the loops reached the pupil of 4TQB; without it they could
    // pass by checking nobody.
    int eleves = 0;
    for (int c = 0; c < relue->NbClasses(); ++c) {
        TClasse *classe = relue->GetClasse(c);
        if (classe->GrilleCode != QLatin1String("4TQB"))
            continue;
        // The total advances in the loop header with e but is not reset per class, so it adds up
        // over all classes.
        for (int e = 0; e < classe->NbEleves(); ++e, ++eleves) {
            EXPECT_EQ(classe->GetEleve(e)->GetEtude().CODE_OPTION_GRP, QStringLiteral("0001"));
            EXPECT_EQ(classe->GetEleve(e)->GetCodeOptionGroupe(), QStringLiteral("0001"));
        }
    }
    EXPECT_EQ(eleves, 1);
}

// Three of the five grids qualify. 4TQA appears once despite its two pupils, 4TQB keeps an empty
// code because its pupil has none, and 3PA takes 7777 from its first pupil.
TEST_F(OptionCodes, QualifyingGridsAreListedOnceAndAnEmptyCodeTakesThePupilsInMemory)
{
    auto ecole = Load(kYear, false, true);
    // The first pupil of 3PA carries an option of his own (as the
    // enrolment wizard leaves it): the grid takes it in memory only.
    TEleve *premier = nullptr;
    for (int c = 0; c < ecole->NbClasses() && !premier; ++c)
        if (ecole->GetClasse(c)->GrilleCode == QLatin1String("3PA"))
            premier = ecole->GetClasse(c)->GetEleve(0);
    ASSERT_NE(premier, nullptr);
    // The study is copied, changed and set back on the loaded pupil; no row is written here, so
    // the 7777 found later comes from memory.
    tEtudeEleve etude = premier->GetEtude();
    etude.CODE_OPTION_GRP = QStringLiteral("7777");
    premier->SetEtude(etude);

    QStringList classes = {QStringLiteral("x")}, grilles, options;
    const int n = ecole->GetGrillesQualification(classes, grilles, options);
    QStringList triplets;
    // The three lists run in parallel by index. value(i) gives an empty string if options is too
    // short, so a missing entry shows up as a failed comparison instead of an out-of-range access.
    for (int i = 0; i < classes.size(); ++i)
        triplets << classes[i] + QLatin1Char('|') + grilles[i] + QLatin1Char('|') + options.value(i);
    triplets.sort();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(triplets, (QStringList{QStringLiteral("3 P|3PA|7777"), QStringLiteral("4 TQ|4TQA|1234"),
                                     QStringLiteral("4 TQ|4TQB|")}));
    EXPECT_EQ(ecole->Grilles->GetGrille(QStringLiteral("3 P"), QStringLiteral("3PA"))->GetCodeOptionGrp(),
              QStringLiteral("7777"));
    EXPECT_TRUE(
        Scalar(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = '3PA'")).isNull());
}

TEST_F(OptionCodes, OptionsOfAClassCodeAndGridsWithoutOption)
{
    auto ecole = Load(kYear, false, true);
    QStringList options = {QStringLiteral("x")}, libelles;
    ecole->GetOptionsGrilles(QStringLiteral("4 TQ"), options, libelles);
    QStringList paires;
    for (int i = 0; i < options.size(); ++i)
        paires << options[i] + QLatin1Char('|') + libelles.value(i);
    // The order of the result is left open, hence the sort; the digit 1 sorts before the bar, so
    // the pair with the empty code comes last.
    paires.sort();
    EXPECT_EQ(paires, (QStringList{QStringLiteral("1234|Libellé 4TQA"), QStringLiteral("|Libellé 4TQB")}));
    // The labels are added to, not cleared.
    ecole->GetOptionsGrilles(QStringLiteral("4 TQ"), options, libelles);
    // After the second call the options are still 2, because they are replaced, while the labels
    // are 2 + 2 = 4.
    EXPECT_EQ(options.size(), 2);
    EXPECT_EQ(libelles.size(), 4);

    QStringList sans = {QStringLiteral("x")};
    ecole->GetGrillesSansOption(QStringLiteral("4 TQ"), sans);
    EXPECT_EQ(sans, QStringList{QStringLiteral("4TQB")});
    // The list still holds 4TQB here, so an empty result also shows that it is cleared when
    // nothing is found.
    ecole->GetGrillesSansOption(QStringLiteral("5 TQ"), sans);
    EXPECT_TRUE(sans.isEmpty());
}

// A class code is matched in a reduced form: "1 DQ 4C TQ" finds the rows of "1 DQ 4 TQ", and a
// leading R counts as 1, so "R D3 5 P" finds "1 D3 5 P".
TEST_F(OptionCodes, ReferenceFrameOptionsOfAClassCode)
{
    DataModule1->EnableCarnetAttribution();
    ASSERT_TRUE(GlobalParams.PRJ_CARNET);
    Exec(QStringLiteral(
        "INSERT INTO PR_MATIERE_OBG_OPTION (PR_MATIERE_OBG_OPTION_ID, CODE_OBG_OFFICIEL, LIBELLE) "
        "VALUES (1, 1234, 'Électricité'), (2, 2345, 'Boulangerie'), (3, 3456, 'Coiffure')"));
    // Rows 2 and 3 share option 2, which must be listed once, and row 4 has option 0, which must
    // give nothing. So four rows for "1 DQ 4 TQ" yield two options.
    Exec(QStringLiteral("INSERT INTO WBE_CADRE_REFERENCE (WBE_CADRE_REFERENCE_ID, PR_MATIERE_ID, "
                        "PR_MATIERE_OBG_OPTION_ID, CODE_ANFOFI, PR_MATIERE_CADRE_ID1) VALUES "
                        "(1, 1, 1, '1 DQ 4 TQ', 1), (2, 2, 2, '1 DQ 4 TQ', 1), (3, 3, 2, '1 DQ 4 TQ', 1), "
                        "(4, 4, 0, '1 DQ 4 TQ', 1), (5, 5, 3, '1 D3 5 P', 1), (6, 6, 3, '1 DQ 4 P', 1)"));
    auto ecole = Load();
    struct Case
    {
        const char *classe;
        QStringList libelles, codes;
    } cases[] = {
        {"1 DQ 4C TQ",
         {QStringLiteral("Boulangerie"), QStringLiteral("Électricité")},
         {QStringLiteral("2345"), QStringLiteral("1234")}},
        {"R DQ 4C TQ",
         {QStringLiteral("Boulangerie"), QStringLiteral("Électricité")},
         {QStringLiteral("2345"), QStringLiteral("1234")}},
        {"R DQ 4C P", {QStringLiteral("Coiffure")}, {QStringLiteral("3456")}},
        {"R D3 5 P", {QStringLiteral("Coiffure")}, {QStringLiteral("3456")}},
        {"1 D'3 5 P", {}, {}}, // a code from a file is bound, quote and all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.classe);
        QStringList libelles = {QStringLiteral("x")}, codes = {QStringLiteral("y")};
        EXPECT_EQ(ecole->GetOptionsCadreReference(QString::fromUtf8(c.classe), libelles, codes),
                  c.libelles.size());
        // The lists are compared unsorted: Boulangerie (2345) must come before Électricité (1234),
        // so the order is not that of the codes.
        EXPECT_EQ(libelles, c.libelles);
        EXPECT_EQ(codes, c.codes);
    }
}
