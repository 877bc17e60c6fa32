/*
 * Checks how a loaded year picks pupils and classes: by identifier, class key, reception class,
 * teaching type, photo date, mail, remark or program number. The fixture's constructor inserts a
 * small set of pupils, a test adds what it needs, and Load then reads the year, so rows a test
 * wants to see in memory must be written before that call. Most result lists are handed over with
 * a stale entry in them, which shows whether the method replaces the content or appends to it.
 * Pupils are compared through their identifiers, in order.
 */
#include "model/school/tests/year/YearFixture.h"

#include "core/base/Exception.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// A line without a pupil gives 0 instead of being dropped, so it shows up as a difference when
// lists are compared.
QList<int> Ids(const TEleveLines &lignes)
{
    QList<int> ids;
    for (const auto &l : lignes)
        ids << (l.second ? l.second->ELEVE_ID : 0);
    return ids;
}

// Beside the fixture's school: the reception class DASPA A on the secondary
// site with a present and a left pupil, and the class 4T in three
// sub-classes whose pupils include pupils integrated from a reception class.
class Selections : public YearDb
{
protected:
    // Runs before the test body and so before Load. The pupils cover the combinations the tests
    // need: present or left, in a reception class, and integrated from DASPA A (i1, i2) or DASPA B
    // (i3). No pupil is put in DASPA B itself.
    Selections()
    {
        AddClassCode(QStringLiteral("DASPA"), QStringLiteral("DASPA"), 1, 1);
        AddClassCode(QStringLiteral("4T"), QStringLiteral("4T"), 1, 4);
        daspa = Pupil("Accueil", "Ali", Row("DASPA", "A"));
        daspaParti = Pupil("Accueilparti", "Ana", Row("DASPA", "A", Day(2024, 11, 29)));
        t1 = Pupil("Alpha", "Anne", Row("4T", "A"));
        t2 = Pupil("Bravo", "Bob", Row("4T", "A", Day(2024, 12, 20)));
        i1 = Pupil("Charlie", "Cyril", Integre(Row("4T", "A"), "A"));
        i2 = Pupil("Delta", "Dora", Integre(Row("4T", "B", Day(2025, 2, 14)), "A"));
        i3 = Pupil("Echo", "Eli", Integre(Row("4T", "C"), "B"));
    }

    // The class code also serves as the grid code. Without the last argument the row has no
    // leaving date, which makes the pupil a present one.
    static Etude Row(const char *classe, const char *sousClasse, TDateTime sortie = TDateTime())
    {
        Etude e;
        e.classe = QLatin1String(classe);
        e.grille = QLatin1String(classe);
        e.sousClasse = QLatin1String(sousClasse);
        e.sortie = sortie;
        return e;
    }

    // Works on a copy of the row and leaves its current class alone: the pupil sits in 4T, while
    // the added fields tell which reception class he came from. Site, code and sub-class
    // correspond to that class's key, for instance CENTRE, DASPA and A for CENTREDASPAA.
    static Etude Integre(Etude e, const char *sousClasseDaspa)
    {
        e.integration = Day(2024, 10, 7);
        e.classeDaspa = QStringLiteral("DASPA");
        e.sousClasseDaspa = QLatin1String(sousClasseDaspa);
        e.grilleDaspa = QStringLiteral("DASPA");
        e.siteDaspa = QStringLiteral("CENTRE");
        return e;
    }

    static int Pupil(const char *nom, const char *prenom, const Etude &etude)
    {
        const int id = AddPupil(QString::fromUtf8(nom), QString::fromUtf8(prenom));
        AddStudy(id, etude);
        return id;
    }

    // A pupil of the previous year only: the loaded year does not hold him.
    static int PupilOf2023()
    {
        Etude e = Row("4T", "A");
        e.year = 2023;
        return Pupil("Ancien", "Abel", e);
    }

    // The selection takes identifiers as text, which is also why one that is not a number can
    // reach it.
    static QStringList Texts(std::initializer_list<int> ids)
    {
        QStringList t;
        for (int id : ids)
            t << QString::number(id);
        return t;
    }

    int daspa = 0, daspaParti = 0, t1 = 0, t2 = 0, i1 = 0, i2 = 0, i3 = 0;
};

TEST_F(Selections, APrintSelectionListsNamedPupilsThenClassesWithTheirAttachedReceptionPupils)
{
    const auto ecole = Load();
    const int absent = 999999;
    const QString t4A = QStringLiteral("CENTRE4TA"), daspaA = QStringLiteral("CENTREDASPAA");
    // Named pupils come first, in the order given, then the classes in the order of their keys.
    // The check against pupils already listed applies to attached pupils only. With the keys
    // DASPAA then 4TA, i1 is first added as attached and again as a member of 4T A; with i1 named
    // first, DASPAA adds daspa and i2 but not i1 a second time.
    const struct
    {
        const char *what;
        QStringList ids, cles;
        QList<int> expected;
    } cases[] = {
        {"named pupils, left or not; an unknown one skipped", Texts({t2, absent, i1}), {}, {t2, i1}},
        {"a class: its present pupils", {}, {t4A}, {t1, i1}},
        {"a reception class: its present pupils, then those attached, left or not",
         {},
         {daspaA},
         {daspa, i1, i2}},
        {"a pupil named and listed with his class comes twice", Texts({t1}), {t4A}, {t1, t1, i1}},
        {"an attached pupil already listed is not added again", Texts({i1}), {daspaA}, {i1, daspa, i2}},
        {"members of a class are added even when listed", {}, {daspaA, t4A}, {daspa, i1, i2, t1, i1}},
        {"unknown and differently cased keys are ignored",
         {},
         {QStringLiteral("NOPE"), QStringLiteral("centre4ta")},
         {}},
    };
    for (const auto &c : cases) {
        // The stale line holds a pupil that no case expects, so it would show if the selection did
        // not empty the list first.
        TEleveLines liste{{QStringLiteral("ancienne"), ecole->GetEleveById(daspaParti)}};
        ecole->GetElevesSelection(c.ids, c.cles, liste);
        EXPECT_EQ(Ids(liste), c.expected) << c.what;
        // The text of a line is the pupil's surname in capitals, not the identifier or key that
        // selected him.
        for (const auto &l : liste)
            EXPECT_EQ(l.first, l.second->NOM.toUpper()) << c.what;
    }

    TEleveLines liste;
    // The identifiers are converted one after the other: t1 is already in the list when "12a"
    // fails, and he stays there after the exception.
    EXPECT_THROW(ecole->GetElevesSelection(Texts({t1}) << QStringLiteral("12a"), {}, liste), EConvertError);
    EXPECT_EQ(Ids(liste), QList<int>{t1});
}

TEST_F(Selections, AReceptionClasssAttachedPupilsAreThoseOfItsCodeAndSubClassLeftOrNot)
{
    const auto ecole = Load();
    QList<TEleve *> liste{ecole->GetEleveById(t1)};
    // The sub-class the pupil came from decides, not the one he is in now: i1 sits in 4T A and i2
    // in 4T B, yet both came from DASPA A. The result is the number of pupils put in the list, and
    // t1, there beforehand, is gone.
    EXPECT_EQ(ecole->GetElevesDaspaIntegres(ecole->GetClasseByKey(QStringLiteral("CENTREDASPAA")), &liste),
              2);
    EXPECT_EQ(Ids(liste), (QList<int>{i1, i2}));
    // A reception class without pupils of its own is opened for the attached ones.
    const TClasse *daspaB = ecole->GetClasseByKey(QStringLiteral("CENTREDASPAB"));
    ASSERT_NE(daspaB, nullptr);
    EXPECT_EQ(ecole->GetElevesDaspaIntegres(daspaB, &liste), 1);
    EXPECT_EQ(Ids(liste), QList<int>{i3});
    // A class that is not a reception class has no attached pupils, but the list is still emptied.
    EXPECT_EQ(ecole->GetElevesDaspaIntegres(ecole->GetClasseByKey(QStringLiteral("CENTRE4TA")), &liste), 0);
    EXPECT_TRUE(liste.isEmpty());
    // Without a list the answer is 0, although this class has one attached pupil.
    EXPECT_EQ(ecole->GetElevesDaspaIntegres(daspaB, nullptr), 0);
}

TEST_F(Selections, AClassCopyListsItsPupilsThenItsAttachedOnesWithoutTakingThem)
{
    const auto ecole = Load();
    // This local class hides the fixture's pupil identifier of the same name for the rest of the
    // test.
    const TClasse *daspa = ecole->GetClasseByKey(QStringLiteral("CENTREDASPAA"));
    ASSERT_NE(daspa, nullptr);
    std::unique_ptr<TClasse> copie;
    ecole->CopieClasseAvecIntegres(daspa, copie);
    ASSERT_NE(copie, nullptr);
    EXPECT_EQ(copie->ClasseCode, daspa->ClasseCode);
    EXPECT_EQ(copie->SousClasse, daspa->SousClasse);
    EXPECT_EQ(copie->GrilleCode, daspa->GrilleCode);
    // Two more than the class itself: i1 and i2 follow its own pupils. The positions start at 0,
    // so the first attached pupil is at index NbEleves() of the original class.
    ASSERT_EQ(copie->NbEleves(), daspa->NbEleves() + 2);
    // Pointers are compared: the copy refers to the same pupil objects as the year and does not
    // duplicate them.
    for (int i = 0; i < daspa->NbEleves(); ++i)
        EXPECT_EQ(copie->GetEleve(i), daspa->GetEleve(i));
    EXPECT_EQ(copie->GetEleve(daspa->NbEleves())->ELEVE_ID, i1);
    EXPECT_EQ(copie->GetEleve(daspa->NbEleves() + 1)->ELEVE_ID, i2);
    // Freeing the copy leaves every pupil with its own class.
    TEleve *first = copie->GetEleve(daspa->NbEleves());
    copie.reset();
    EXPECT_EQ(ecole->GetEleveById(i1), first);
    EXPECT_EQ(ecole->GetEleveById(i1)->ELEVE_ID, i1);
}

TEST_F(Selections, ClassPickListsSplitByTeachingTypeOrKeepClassesWithAPupilLeft)
{
    AddClassCode(QStringLiteral("7P"), QStringLiteral("7P"), 1, 7);
    // The one pupil of 7P has left, so the class exists in the year and counts as secondary but is
    // not active.
    Etude parti = Row("7P", "A", Day(2025, 1, 10));
    Pupil("Seul", "Sam", parti);
    const auto ecole = Load();

    TClasseLines fondamental, secondaire, actives;
    ecole->GetClassesFondamental(fondamental);
    ecole->GetClassesSecondaire(secondaire);
    ecole->GetClassesActives(actives);
    auto codes = [](const TClasseLines &lignes) {
        QStringList t;
        for (const auto &l : lignes) {
            // The check runs inside the helper, so each list passed through it also has its texts
            // compared with the class labels.
            EXPECT_EQ(l.first, l.second->GetLibelle());
            t << l.second->ClasseCode + l.second->SousClasse;
        }
        return t;
    };
    const QStringList f = codes(fondamental), s = codes(secondaire), a = codes(actives);
    EXPECT_EQ(f, (QStringList{"M1A", "M2A", "M3A", "P1A", "P2A", "P3A", "P4A", "P5A", "P6A"}));
    EXPECT_TRUE(s.contains(QStringLiteral("7PA")));
    EXPECT_TRUE(s.contains(QStringLiteral("DASPAB")));
    // Together with the exact fundamental list, the sum shows that the two lists split the year's
    // classes without leaving one out.
    EXPECT_EQ(f.size() + s.size(), ecole->NbClasses());
    // 4T B holds one pupil, who left; a reception class opened for attached
    // pupils has none of its own.
    for (const char *inactive : {"7PA", "4TB", "DASPAB"})
        EXPECT_FALSE(a.contains(QLatin1String(inactive))) << inactive;
    EXPECT_TRUE(a.contains(QStringLiteral("DASPAA")));
    // The three classes named above are the only ones missing, so the remaining classes of the
    // year all have a present pupil.
    EXPECT_EQ(a.size(), ecole->NbClasses() - 3);
    // In the year's order, whatever the kind.
    auto rang = [&ecole](const TClasse *c) {
        // Searches by pointer and stops only on a match, so it must be given a class that belongs
        // to this loaded year.
        int i = 0;
        while (ecole->GetClasse(i) != c)
            ++i;
        return i;
    };
    // Strictly rising ranks prove two things at once: the lists follow the year's order and no
    // class appears twice.
    for (const TClasseLines *lignes : {&fondamental, &secondaire, &actives})
        for (int i = 1; i < lignes->size(); ++i)
            EXPECT_LT(rang((*lignes)[i - 1].second), rang((*lignes)[i].second))
                << (*lignes)[i].first.toStdString();

    // The stale line has no class. It must be gone after the call, because the helper reads the
    // class of each line it is given.
    TClasseLines liste{{QStringLiteral("ancienne"), nullptr}};
    ecole->GetClassesSecondaire(liste);
    EXPECT_EQ(codes(liste), s);
}

TEST_F(Selections, PhotosChangedSinceTheStartOfADayOrWithoutDateAreAppended)
{
    // The time of day must not count. With 15:00 on 10 January as the limit, the photo of i1 from
    // 08:00 that day is still taken, while that of i2 from 23:59 the day before is not.
    const TDateTime date = TDateTime::EncodeDateTime(2025, 1, 10, 15, 0, 0);
    const int ancien = PupilOf2023();
    const struct
    {
        int pupil;
        std::optional<TDateTime> modif;
    } photos[] = {
        {t1, TDateTime::EncodeDateTime(2025, 1, 11, 9, 0, 0)},
        {i1, TDateTime::EncodeDateTime(2025, 1, 10, 8, 0, 0)},
        {i2, TDateTime::EncodeDateTime(2025, 1, 9, 23, 59, 0)},
        {daspa, std::nullopt},
        {t2, TDateTime::EncodeDateTime(2025, 2, 1, 10, 0, 0)},
        {ancien, TDateTime::EncodeDateTime(2025, 2, 1, 10, 0, 0)},
    };
    // A photo without a date is written as NULL and counts as changed. The pupil of 2023 has a
    // recent photo but is not expected, because the loaded year does not hold him.
    for (const auto &p : photos) {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, DATE_MODIF) VALUES (:iId, :dt)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(p.pupil);
        if (p.modif)
            q.ParamByName(QStringLiteral("dt")).SetAsDateTime(*p.modif);
        else
            q.ParamByName(QStringLiteral("dt")).Clear();
        q.ExecSQL();
    }
    const auto ecole = Load();
    // The pupils are expected in rising order of identifier, whatever their class or photo date;
    // t2 is among them although he has left.
    QList<int> expected{daspa, t1, t2, i1};
    std::sort(expected.begin(), expected.end());

    QList<TEleve *> liste;
    ecole->GetElevesPhotosChangees(liste, date);
    EXPECT_EQ(Ids(liste), expected);
    // Unlike the other lists of this test class, this one is not emptied: a second call puts the
    // same pupils after the first ones.
    ecole->GetElevesPhotosChangees(liste, date);
    EXPECT_EQ(Ids(liste), expected + expected);
}

TEST_F(Selections, PupilsReachableByMailHaveTheirOwnOrAFlaggedSecondResponsablesMail)
{
    GlobalParams.SIEL_MAIL = false;
    const int sansAdresse = Pupil("Foxtrot", "Fay", Row("4T", "C"));
    // A pupil is listed if he is present and has a mail that is not blank, either his own or the
    // second responsable's when its flag is 1. For i1 the three spaces count as no mail, so the
    // flagged second one decides; for i3 the second mail exists but the flag is 0. The pupil t2
    // has both and is still left out because he has left.
    const struct
    {
        const char *what;
        int pupil;
        const char *mail; // INFO_ELEVE.MAIL; nullptr: NULL
        std::optional<int> flag2;
        const char *mail2; // RESPONSABLE2_MAIL; nullptr: NULL
        bool adresse;
        bool listed;
    } cases[] = {
        {"own mail", t1, " alpha@exemple.be ", 0, nullptr, true, true},
        {"blank own mail, flagged second mail", i1, "   ", 1, "r2@exemple.be", true, true},
        {"flagged empty second mail", i2, nullptr, 1, nullptr, true, false},
        {"second mail not flagged", i3, nullptr, 0, "r2@exemple.be", true, false},
        {"flagged blank second mail", daspa, nullptr, 1, "  ", true, false},
        {"no address row", sansAdresse, nullptr, std::nullopt, nullptr, false, false},
        {"left, own mail", t2, "bravo@exemple.be", 1, "r2@exemple.be", true, false},
    };
    for (const auto &c : cases) {
        TQueryInternal info;
        info.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL) VALUES (:iId, :sMail)"));
        info.ParamByName(QStringLiteral("iId")).SetAsInteger(c.pupil);
        if (c.mail)
            info.ParamByName(QStringLiteral("sMail")).SetAsString(QString::fromLatin1(c.mail));
        else
            info.ParamByName(QStringLiteral("sMail")).Clear();
        info.ExecSQL();
        // Leaves this pupil without any ADRESSE row, which differs from a row whose fields are
        // NULL. The query must cope with both.
        if (!c.adresse)
            continue;
        TQueryInternal adresse;
        adresse.SQL().Add(
            QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, FLG_RESPONSABLE2_MAIL, RESPONSABLE2_MAIL) "
                           "VALUES (:iId, :iFlag, :sMail)"));
        adresse.ParamByName(QStringLiteral("iId")).SetAsInteger(c.pupil);
        if (c.flag2)
            adresse.ParamByName(QStringLiteral("iFlag")).SetAsInteger(*c.flag2);
        else
            adresse.ParamByName(QStringLiteral("iFlag")).Clear();
        if (c.mail2)
            adresse.ParamByName(QStringLiteral("sMail")).SetAsString(QString::fromLatin1(c.mail2));
        else
            adresse.ParamByName(QStringLiteral("sMail")).Clear();
        adresse.ExecSQL();
    }
    const auto ecole = Load();
    // The list starts with t2, whom the table expects not to be listed, so his absence also shows
    // that the list was emptied.
    QList<TEleve *> liste{ecole->GetEleveById(t2)};
    ecole->GetElevesAvecMail(liste);
    const QList<int> ids = Ids(liste);
    for (const auto &c : cases)
        EXPECT_EQ(ids.contains(c.pupil), c.listed) << c.what;
    // Present pupils in the year's order.
    int dernier = 0;
    // The search for a pupil resumes just after the number of the previous one. Numbers start at
    // 1, and a pupil out of order, repeated or no longer present is not found: the counter then
    // runs past NbElevesPresents and the assertion fails.
    for (TEleve *e : liste) {
        int n = dernier + 1;
        while (n <= ecole->NbElevesPresents && ecole->GetEleveActifByNum(n) != e)
            ++n;
        ASSERT_LE(n, ecole->NbElevesPresents) << e->ELEVE_ID;
        dernier = n;
    }
}

TEST_F(Selections, RemarksToCheckAreThoseOfTheYearsReportCardsHoldingAQuestionMark)
{
    const int ancien = PupilOf2023();
    // Three pupils qualify in the year. The two remarks of i2 with a question mark count him once,
    // and for daspa the second period is enough. The card of i1 belongs to the year before, the
    // remark of i3 is NULL, and the pupil of 2023 is not held by this year.
    const struct
    {
        int bulletin, eleve, annee, periode;
        const char *remarque; // nullptr: NULL
    } lignes[] = {
        {1, t1, kYear, 1, "Bien ?"},     {2, t2, kYear, 1, "Bien"},
        {3, i1, kYear - 1, 1, "Quoi ?"}, {4, i2, kYear, 1, "? à revoir"},
        {4, i2, kYear, 2, "Encore ?"},   {5, ancien, kYear, 1, "?"}, // not held by the year
        {6, i3, kYear, 1, nullptr},      {7, daspa, kYear, 1, "Ok"},
        {7, daspa, kYear, 2, "Et ?"},    {8, ancien, kYear - 1, 1, "Pourquoi ?"},
    };
    // Cards 4 and 7 have two remark lines but may have only one card row, hence the insert that
    // does nothing when the card exists. The first arg fills both places marked %1.
    for (const auto &l : lignes) {
        Exec(QStringLiteral(
                 "INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE) SELECT %1, %2, %3 "
                 "WHERE NOT EXISTS (SELECT 1 FROM BULLETIN_ELEVE WHERE BULLETINID = %1)")
                 .arg(l.bulletin)
                 .arg(l.eleve)
                 .arg(l.annee));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, "
                                   "REMARQUE1) VALUES (:iB, :iP, 1, :sR)"));
        q.ParamByName(QStringLiteral("iB")).SetAsInteger(l.bulletin);
        q.ParamByName(QStringLiteral("iP")).SetAsInteger(l.periode);
        if (l.remarque)
            q.ParamByName(QStringLiteral("sR")).SetAsString(QString::fromUtf8(l.remarque));
        else
            q.ParamByName(QStringLiteral("sR")).Clear();
        q.ExecSQL();
    }
    const auto ecole = Load();
    QList<int> expected{t1, i2, daspa};
    std::sort(expected.begin(), expected.end());
    // The remark of t2 has no question mark, so the pupil put in the list beforehand must
    // disappear.
    QList<TEleve *> liste{ecole->GetEleveById(t2)};
    EXPECT_EQ(ecole->GetElevesRemarquesAVerifier(liste), 3);
    EXPECT_EQ(Ids(liste), expected);

    // The previous year reads its own cards.
    const auto annee2023 = Load(kYear - 1);
    // Two cards of that year hold a question mark, but i1 is not a pupil of the loaded 2023 year,
    // which leaves one.
    EXPECT_EQ(annee2023->GetElevesRemarquesAVerifier(liste), 1);
    EXPECT_EQ(Ids(liste), QList<int>{ancien});
}

TEST_F(Selections, APupilIsFoundByExactlyHisProgramNumberAndABlankFindsNobody)
{
    const int autre = Pupil("Zulu", "Zoé", Row("4T", "B"));
    // Two pupils share Q3, one number starts with a space and one consists of spaces, so that
    // exact comparison and the rule for blanks can be told apart.
    const struct
    {
        int pupil;
        const char *numero;
    } numeros[] = {{t1, "Q1"}, {t2, "Q2"}, {i1, "Q3"}, {autre, "Q3"}, {i2, " Q4"}, {daspa, "  "}};
    for (const auto &n : numeros)
        Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE_QUIO = '%1' WHERE ELEVE_ID = %2")
                 .arg(QLatin1String(n.numero))
                 .arg(n.pupil));
    const auto ecole = Load();
    // The first in the year's order of the two holding Q3.
    const TEleve *premierQ3 = nullptr;
    // Which of the two comes first depends on the year's order, so it is looked up rather than
    // assumed. Pupils are numbered from 1 to NbEleves, those who left included.
    for (int n = 1; n <= ecole->NbEleves && !premierQ3; ++n)
        if (ecole->GetEleveByNum(n)->MATRICULE_QUIO == QLatin1String("Q3"))
            premierQ3 = ecole->GetEleveByNum(n);
    ASSERT_NE(premierQ3, nullptr);

    // Nothing is trimmed and case counts: " Q4" finds i2 but "Q4" does not. A blank number finds
    // nobody, even though daspa holds exactly those two spaces.
    const struct
    {
        const char *numero;
        const TEleve *expected;
    } cases[] = {
        {"Q1", ecole->GetEleveById(t1)},
        {"Q2", ecole->GetEleveById(t2)}, // left
        {"Q3", premierQ3},
        {" Q4", ecole->GetEleveById(i2)},
        {"Q4", nullptr},
        {"q1", nullptr},
        {"Q9", nullptr},
        {"", nullptr}, // most pupils have none
        {"  ", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ecole->GetEleveByMatriculeQuio(QLatin1String(c.numero)), c.expected)
            << '"' << c.numero << '"';
}

TEST_F(Selections, ResolvingIdentifiersKeepsTheLinesOfHeldPupilsFromLastToFirst)
{
    const int ancien = PupilOf2023();
    const auto ecole = Load();
    TEleve *alpha = ecole->GetEleveById(t1);
    TEleve *bravo = ecole->GetEleveById(t2);

    // The identifier in the text decides, not the pupil already set: the line of t2 arrives with
    // alpha and leaves with bravo, and the line of the 2023 pupil is removed although it has one.
    // The identifier that appears twice keeps both its lines, and the order of the remaining lines
    // does not change.
    TEleveLines lignes{{QString::number(t1), nullptr},
                       {QString::number(ancien), alpha},
                       {QString::number(t2), alpha},
                       {QStringLiteral("999999"), nullptr},
                       {QString::number(t1), nullptr}};
    ecole->ResoudListeEleves(lignes);
    EXPECT_EQ(lignes,
              (TEleveLines{
                  {QString::number(t1), alpha}, {QString::number(t2), bravo}, {QString::number(t1), alpha}}));

    // The lines after a bad one are already resolved when it is met.
    TEleveLines mauvaises{{QStringLiteral("999999"), nullptr},
                          {QStringLiteral("x1"), nullptr},
                          {QString::number(ancien), nullptr},
                          {QString::number(t2), nullptr}};
    EXPECT_THROW(ecole->ResoudListeEleves(mauvaises), EConvertError);
    EXPECT_EQ(mauvaises, (TEleveLines{{QStringLiteral("999999"), nullptr},
                                      {QStringLiteral("x1"), nullptr},
                                      {QString::number(t2), bravo}}));
}

} // namespace
