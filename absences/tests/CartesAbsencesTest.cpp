// The absence cards' letters, groups and words, the individual sheets'
// months, codes and legend, and the recapitulation's counters, as plain trees.
#include "absences/tests/AbsencesFixture.h"

#include "absences/DonneesCartesAbsences.h"
#include "absences/ImpressionAbsences.h"
#include "core/base/DateRoutines.h"
#include "model/school/Classe_Implantation.h"
#include "model/student/Class_CarteAbsence.h"

namespace {

// The rows pin a test on the first character alone, and a case-sensitive one: plain capital
// vowels, Y and H elide, while "Émile", "alice", " Anne" and an empty name keep "que ". The long
// form carries its own trailing blank and "qu'" has none, so the name can be appended directly to
// either.
TEST(CartesMots, AccordQueByFirstLetter)
{
    const struct
    {
        const char *prenom;
        const char *accord;
    } cas[] = {{"Alice", "qu'"},  {"Emma", "qu'"},   {"Hugo", "qu'"}, {"Inès", "qu'"},
               {"Océane", "qu'"}, {"Ugo", "qu'"},    {"Yves", "qu'"}, {"Jean", "que "},
               {"Émile", "que "}, {"alice", "que "}, {"", "que "},    {" Anne", "que "}};
    // The literals hold accented letters in UTF-8. Read as Latin-1, "É" would become two
    // characters and the first-letter check would see the wrong one.
    for (const auto &c : cas)
        EXPECT_EQ(AccordQue(QString::fromUtf8(c.prenom)), QString::fromUtf8(c.accord)) << c.prenom;
}

// Majority comes back as the text "1" or "0", ready to be a report value, whereas the second
// letter is a bool. The row {18, true, 1} separates the two rules: mail sent to the responsable
// turns the adult back into "0", yet the second letter stays off, since that function receives
// only the age and the flag.
TEST(CartesMots, MajorityAndTheSecondLetter)
{
    const struct
    {
        int age;
        bool courrierResponsable;
        int flag2;
        const char *majeur;
        bool seconde;
    } cas[] = {
        {16, false, 1, "0", true},  {17, false, 1, "0", true}, // under 18, as the sanction letters
        {17, false, 0, "0", false}, {18, false, 1, "1", false}, {18, true, 1, "0", false},
        {25, false, 0, "1", false}, {0, false, 1, "0", true}, // unknown birth date: a minor
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(IsMajeur(c.age, c.courrierResponsable), QLatin1String(c.majeur));
        EXPECT_EQ(SecondeLettreCarte(c.age, c.flag2), c.seconde);
    }
}

// The age and the addressee are decided before the sex: 15, or 19 with the mail going to the
// responsable, gives the double form even for "F". Only an adult written to directly is addressed
// by sex, where "G" counts like "M". The marker stands twice in the text so that a replacement
// stopping at the first occurrence fails.
TEST(CartesMots, MadameMonsieurByAgeSexAndAddressee)
{
    const QString texte =
        QStringLiteral("[MadameMonsieur], veuillez agréer, [MadameMonsieur], nos salutations.");
    const struct
    {
        int age;
        bool courrier;
        const char *sexe;
        const char *forme; // null: the marker stays
    } cas[] = {{15, false, "F", "Madame, Monsieur"},
               {19, true, "F", "Madame, Monsieur"},
               {19, false, "F", "Mademoiselle"},
               {19, false, "M", "Monsieur"},
               {19, false, "G", "Monsieur"},
               {19, false, "X", nullptr},
               {19, false, "", nullptr}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.sexe);
        // QString::replace changes the string it is called on, so a temporary copy is used; texte
        // must keep its markers for the following rows and for the rows where no replacement is
        // expected.
        const QString attendu =
            c.forme ? QString(texte).replace(QStringLiteral("[MadameMonsieur]"), QString::fromUtf8(c.forme))
                    : texte;
        EXPECT_EQ(TexteComplCarte(texte, c.age, c.courrier, QLatin1String(c.sexe)), attendu);
    }
    // The second letter takes neither age nor sex: it goes to a responsable, so both markers
    // become the double form whoever the pupil is.
    EXPECT_EQ(TexteComplSecondeLettre(texte),
              QStringLiteral("Madame, Monsieur, veuillez agréer, Madame, Monsieur, nos salutations."));
    EXPECT_EQ(TexteComplCarte(QStringLiteral("Sans marque"), 19, false, QStringLiteral("F")),
              QStringLiteral("Sans marque"));
}

// The country lookup ignores case and surrounding blanks at least as far as "fr " shows. A code
// outside the four known ones gives an empty text rather than the code itself, and that includes
// "BE".
TEST(CartesMots, SecondResponsableCountryAndLogName)
{
    const struct
    {
        const char *code;
        const char *pays;
    } cas[] = {{"FR", "FRANCE"},    {"LU", "GRAND DUCHÉ DU LUXEMBOURG"},
               {"DE", "ALLEMAGNE"}, {"CH", "SUISSE"},
               {"fr ", "FRANCE"},   {"BE", ""},
               {"NL", ""},          {"", ""}};
    for (const auto &c : cas)
        EXPECT_EQ(PaysSecondResponsable(QLatin1String(c.code)), QString::fromUtf8(c.pays)) << c.code;

    const TDateTime lundi = TDateTime::EncodeDate(2025, 1, 6);
    EXPECT_EQ(NomDocumentCarte(lundi, lundi), QStringLiteral("Carte d'absence du 06/01/2025"));
    // TDateTime counts in days, so adding 4 to Monday the 6th gives Friday the 10th and the name
    // takes its two-date form.
    EXPECT_EQ(NomDocumentCarte(lundi, lundi + 4),
              QStringLiteral("Carte d'absence du 06/01/2025 au 10/01/2025"));
    // Half a day added means noon of the same Monday. The two values differ, but the name must
    // compare calendar days and still print a single date.
    EXPECT_EQ(NomDocumentCarte(lundi + 0.5, lundi), QStringLiteral("Carte d'absence du 06/01/2025"));
}

// The week of 6 January 2025 of one pupil, eight periods (5 in the morning).
class CartesDb : public AbsencesDb
{
protected:
    // Both pupils are raw pointers into the school loaded here, and contexte.Ecole borrows the
    // same object. Tests that change rows which the school reads while loading, such as the models
    // of the legend test, have to load a school again.
    CartesDb()
    {
        ecole = LoadYear();
        eleve = ecole->GetEleveById(school.studentIds.at(3));
        autre = ecole->GetEleveById(school.studentIds.at(4));
        contexte.Ecole = ecole.get();
        SetParam("MAXDEMIJOU", QStringLiteral("99"));
    }

    static TDateTime Jan(int jour) { return Day(2025, 1, jour); }

    // Monday 1 and 3 unjustified; Tuesday the whole morning, and 6 late;
    // Wednesday all day under a medical certificate; Thursday the whole day
    // unjustified; Friday two late arrivals, one justified.
    void SemaineType(TEleve *e)
    {
        // Periods 1 and 3 leave a gap, so the day must be told by its hours. They are also too few
        // to count: the letters expect 3 unjustified half-days for this week, none from Monday,
        // one from Tuesday morning and two from Thursday.
        AddPeriods(e->ELEVE_ID, Jan(6), {1, 3}, kAbsent);
        AddPeriods(e->ELEVE_ID, Jan(7), {1, 2, 3, 4, 5}, kAbsent);
        // This late arrival falls on a day that also has absences. It must show up in the late
        // group only and leave Tuesday's absence line without any afternoon entry.
        AddPeriods(e->ELEVE_ID, Jan(7), {6}, kRetard);
        AddPeriods(e->ELEVE_ID, Jan(8), {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent, AddJustification(medical));
        AddPeriods(e->ELEVE_ID, Jan(9), {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent);
        AddPeriods(e->ELEVE_ID, Jan(10), {2}, kRetard);
        AddPeriods(e->ELEVE_ID, Jan(10), {7}, kRetard, AddJustification(excuse));
    }

    // Sets the birth date on the loaded pupil only, for minors as well as adults. Being born on 1
    // January means the age is already reached on any day of 2025: 16 gives 1 January 2009. A
    // later birthday would make the result depend on the day of the test.
    void Majeur(TEleve *e, int age) { e->NAISSANCE_DATE = TDateTime::EncodeDate(2025 - age, 1, 1); }

    // The information is changed in a local copy, so it has to be handed back with SetInfo;
    // without that last step the pupil would keep the former sex.
    void Sexe(TEleve *e, const char *code)
    {
        tInfoEleve info = e->GetInfo();
        info.SetSexeType(QLatin1String(code));
        e->SetInfo(info);
    }

    // The statement must contain the :iEleve parameter, as it is bound unconditionally. The write
    // goes straight to the database and does not touch the TEleve in memory; callers that depend
    // on the new value assert it through the pupil afterwards.
    static void Execute(const QString &sql, int eleveId)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ExecSQL();
    }

    // Builds the letters with default texts. These live only until the return, so what the caller
    // checks later must be held by the result itself.
    TCartesAbsences Cartes(const QList<TEleve *> &eleves, bool retards, TDateTime debut, TDateTime fin)
    {
        const TCarteAbsence textes;
        return ConstruitCartesAbsence(contexte, eleves, retards, debut, fin, textes);
    }

    // Owns the school, and with it the pupils pointed to below. It is declared before contexte, so
    // it is destroyed after it and the borrowed pointer does not outlive its target.
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TEleve *autre = nullptr;
    TContexteImpressionAbsences contexte;
};

// A day node's values, "name=value" joined, the texts we add left out.
QString ValeursJour(const TNoeudRapportAbsences &jour)
{
    // The values are joined in the order in which the node holds them, so a comparison with the
    // result pins their order as well as their content.
    QStringList v;
    for (const QString &ligne : jour.Variables)
        if (!ligne.startsWith(QLatin1String("Texte")))
            v << ligne;
    return v.join(QLatin1Char(';'));
}

TEST_F(CartesDb, AbsenceGroupDaysAndWords)
{
    SemaineType(eleve);
    TAbsences &absences = *eleve->GetAbsences();
    // The group is optional: it has to be asserted before it is dereferenced, since a range
    // without rows gives no value at all.
    const std::optional<TNoeudRapportAbsences> groupe = GroupeCarte(absences, false, Jan(6), Jan(10));
    ASSERT_TRUE(groupe);
    EXPECT_EQ(groupe->Libelle, QStringLiteral("Absences"));
    EXPECT_EQ(groupe->Valeur(QStringLiteral("TypeAbsence")), QStringLiteral("1"));
    EXPECT_EQ(groupe->Valeur(QStringLiteral("PlusieurJour")), QStringLiteral("1"));
    // The justified Wednesday and the late-only Friday give no line.
    ASSERT_EQ(groupe->Enfants.size(), 3u);
    // A half-day missed in part is told by hours, and then both HeureMatin and HeureMidi are
    // present, even when one is empty. A half-day missed in full is told by Matin=1 or Midi=1
    // without hours, and Journee=1 is added when both are. Tuesday has no midday value although
    // period 6 was late.
    const char *const attendus[] = {
        "Jour=lundi 6 janvier 2025;HeureMatin=1re heure, 3e heure;HeureMidi=;Type=0",
        "Jour=mardi 7 janvier 2025;Matin=1;Type=0",
        "Jour=jeudi 9 janvier 2025;Matin=1;Midi=1;Journee=1;Type=0",
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ValeursJour(groupe->Enfants[i]), QString::fromUtf8(attendus[i])) << i;
    // The label is the short numeric date, while the Jour value is the long form. The test on the
    // demo's month parses this label back into a date, so its format matters.
    EXPECT_EQ(groupe->Enfants[0].Libelle, QStringLiteral("06/01/2025"));

    const std::optional<TNoeudRapportAbsences> retards = GroupeCarte(absences, true, Jan(6), Jan(10));
    ASSERT_TRUE(retards);
    EXPECT_EQ(retards->Valeur(QStringLiteral("TypeAbsence")), QStringLiteral("2"));
    ASSERT_EQ(retards->Enfants.size(), 2u);
    EXPECT_EQ(ValeursJour(retards->Enfants[0]),
              QStringLiteral("Jour=mardi 7 janvier 2025;HeureMatin=;HeureMidi=6e heure;Type=0"));
    // Friday has late arrivals in periods 2 and 7. The second is justified, so HeureMidi stays
    // empty and only period 2 is listed.
    EXPECT_EQ(ValeursJour(retards->Enfants[1]),
              QStringLiteral("Jour=vendredi 10 janvier 2025;HeureMatin=2e heure;HeureMidi=;Type=0"));

    // One day: one line, not several; a range without rows starts no group.
    const auto lundi = GroupeCarte(absences, false, Jan(6), Jan(6));
    ASSERT_TRUE(lundi);
    EXPECT_EQ(lundi->Valeur(QStringLiteral("PlusieurJour")), QStringLiteral("0"));
    EXPECT_FALSE(GroupeCarte(absences, false, Jan(13), Jan(14)));
    // A justified day starts the group, which stays without line.
    const auto mercredi = GroupeCarte(absences, false, Jan(8), Jan(8));
    ASSERT_TRUE(mercredi);
    EXPECT_TRUE(mercredi->Enfants.empty());
}

TEST_F(CartesDb, LettersByAgeFlagAndLateArrivals)
{
    SemaineType(eleve);
    // The other pupil is late on Friday only.
    AddPeriods(autre->ELEVE_ID, Jan(10), {1}, kRetard);
    tAdresseEleve a = eleve->GetAdresse();
    // This flag asks for a letter to the second responsable. It stays set for the whole test, so
    // the number of letters per row varies with the age alone.
    a.FLG_RESPONSABLE2_COURRIER = 1;
    a.RESPONSABLE2_NOM = QStringLiteral("Durand");
    a.RESPONSABLE2_PRENOM = QStringLiteral("Paul");
    a.RESPONSABLE2_CODE_PAYS = QStringLiteral("LU");
    a.RESPONSABLE2_ADRESSE = QStringLiteral("Rue Haute");
    a.RESPONSABLE2_NUMERO = QStringLiteral("4");
    a.RESPONSABLE2_NUM_BOITE = QStringLiteral("2");
    a.NOM_RESP = QStringLiteral("Martin");
    a.PRENOM_RESP = QStringLiteral("Anne");
    eleve->SetAdresse(a);
    // With the mail to the responsable switched off, majority follows the age alone. Left on, an
    // 18-year-old would still be reported as "0" and the last two rows would fail.
    Execute(QStringLiteral("UPDATE INFO_ELEVE SET COURRIER_RESPONSABLE = '0' WHERE ELEVE_ID = :iEleve"),
            eleve->ELEVE_ID);
    ASSERT_FALSE(eleve->IsCourrierResponsable());

    // Traced for {17, true, 2, true}: the minor has a main and a second letter, the other pupil
    // one for the late arrival, so 3 in total. At 18 the second letter goes away despite the flag,
    // leaving 2 with late arrivals and 1 without.
    const struct
    {
        int age;
        bool retards;
        int lettres;      // of the first pupil
        bool autreLettre; // the late pupil gets one
    } cas[] = {{16, false, 2, false}, {17, true, 2, true}, {18, false, 1, false}, {18, true, 1, true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.age) + (c.retards ? " avec retards" : ""));
        Majeur(eleve, c.age);
        const TCartesAbsences cartes = Cartes({eleve, autre}, c.retards, Jan(6), Jan(10));
        const int total = c.lettres + (c.autreLettre ? 1 : 0);
        ASSERT_EQ(int(cartes.Lettres.size()), total);
        // The journal has one entry per letter, not per pupil, so a pupil with a second letter
        // appears in it twice.
        ASSERT_EQ(cartes.Journal.size(), total);
        EXPECT_EQ(cartes.Journal.count(eleve), c.lettres);
        // Order matters here: the main letter comes first, the second one directly after it, and
        // the other pupil's letter last, which is why it is read with back() below.
        const TNoeudRapportAbsences &principale = cartes.Lettres[0];
        EXPECT_EQ(principale.Libelle, eleve->GetNomMajuscule());
        EXPECT_EQ(principale.Valeur(QStringLiteral("IsMajeur")),
                  c.age >= 18 ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(principale.Valeur(QStringLiteral("AbsencesExiste")), QStringLiteral("1"));
        // One child per group: the absences, followed by the late arrivals when these are asked
        // for.
        EXPECT_EQ(int(principale.Enfants.size()), c.retards ? 2 : 1);
        if (c.lettres == 2) {
            const TNoeudRapportAbsences &seconde = cartes.Lettres[1];
            EXPECT_EQ(seconde.Libelle, principale.Libelle);
            EXPECT_EQ(seconde.Valeur(QStringLiteral("NomResponsable")), QStringLiteral("Durand"));
            EXPECT_EQ(seconde.Valeur(QStringLiteral("PrenomResponsable")), QStringLiteral("Paul"));
            EXPECT_EQ(seconde.Valeur(QStringLiteral("PaysResponsable")),
                      QStringLiteral("GRAND DUCHÉ DU LUXEMBOURG"));
            EXPECT_EQ(seconde.Valeur(QStringLiteral("AdresseResponsable")),
                      QStringLiteral("Rue Haute 4 bte 2"));
            // The second letter speaks to a responsable and never to the pupil, hence the minor's
            // value; its groups must match those of the main letter.
            EXPECT_EQ(seconde.Valeur(QStringLiteral("IsMajeur")), QStringLiteral("0"));
            EXPECT_EQ(seconde.Enfants.size(), principale.Enfants.size());
        }
        if (c.autreLettre) {
            // Late arrivals alone: the absence group started and was removed.
            const TNoeudRapportAbsences &tard = cartes.Lettres.back();
            EXPECT_EQ(tard.Libelle, autre->GetNomMajuscule());
            EXPECT_EQ(tard.Valeur(QStringLiteral("AbsencesExiste")), QStringLiteral("0"));
            ASSERT_EQ(tard.Enfants.size(), 1u);
            EXPECT_EQ(tard.Enfants[0].Libelle, QStringLiteral("Retard"));
            EXPECT_EQ(tard.Enfants[0].Valeur(QStringLiteral("TexteReleve")),
                      QStringLiteral(
                          "des retards pour la période du lundi 6 janvier 2025 au vendredi 10 janvier 2025"));
        }
    }
}

TEST_F(CartesDb, AddresseeAndWordsOfAMinorAndAnAdult)
{
    SemaineType(eleve);
    eleve->PRENOM = QStringLiteral("Alice");
    Sexe(eleve, "F");
    // The responsable and the addressee get different names so that the rows can tell which one
    // was used. "Martin" is expected only for the adult whose mail goes to the responsable; the
    // two other rows take "DUPONT".
    tAdresseEleve a = eleve->GetAdresse();
    a.NOM_RESP = QStringLiteral("Martin");
    a.PRENOM_RESP = QStringLiteral("Anne");
    a.NomDestinataire = QStringLiteral("DUPONT");
    a.PrenomDestinataire = QStringLiteral("Alice");
    eleve->SetAdresse(a);
    const struct
    {
        int age;
        bool courrier;
        const char *nomResponsable, *forme, *salutation, *indique, *bas;
    } cas[] = {
        {15, false, "DUPONT", "Monsieur ou Madame", "Madame, Monsieur,",
         "qu'Alice s'est absentée  aux dates suivantes", "A ce jour, Alice compte 3 demi-jours"},
        {19, false, "DUPONT", "Mademoiselle", "Mademoiselle,",
         "que vous vous êtes absentée  aux dates suivantes", "A ce jour, vous comptez 3 demi-jours"},
        {19, true, "Martin", "Monsieur ou Madame", "Madame, Monsieur,",
         "qu'Alice s'est absentée  aux dates suivantes", "A ce jour, Alice compte 3 demi-jours"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.age);
        Execute(QStringLiteral("UPDATE INFO_ELEVE SET COURRIER_RESPONSABLE = '%1' WHERE ELEVE_ID = :iEleve")
                    .arg(c.courrier ? 1 : 0),
                eleve->ELEVE_ID);
        // The flag was written by SQL, past the loaded pupil. This stops the row at once if the
        // pupil does not reflect it, instead of letting the wording checks fail for an unclear
        // reason.
        ASSERT_EQ(eleve->IsCourrierResponsable(), c.courrier);
        Majeur(eleve, c.age);
        const TCartesAbsences cartes = Cartes({eleve}, true, Jan(6), Jan(10));
        ASSERT_EQ(cartes.Lettres.size(), 1u);
        const TNoeudRapportAbsences &l = cartes.Lettres[0];
        EXPECT_EQ(l.Valeur(QStringLiteral("NomResponsable")), QString::fromUtf8(c.nomResponsable));
        EXPECT_EQ(l.Valeur(QStringLiteral("TexteFormeAdresse")), QString::fromUtf8(c.forme));
        EXPECT_EQ(l.Valeur(QStringLiteral("TexteSalutation")), QString::fromUtf8(c.salutation));
        // This value follows the first name alone, so it stays "qu'" even for the adult, whose
        // sentence uses "que vous".
        EXPECT_EQ(l.Valeur(QStringLiteral("AccordQue")), QStringLiteral("qu'"));
        // Three half-days: none for Monday's two periods, one for Tuesday morning, two for
        // Thursday. The certified Wednesday and the late arrivals add nothing.
        EXPECT_EQ(l.Valeur(QStringLiteral("TotNJ")), QStringLiteral("3"));
        EXPECT_EQ(l.Enfants[0].Valeur(QStringLiteral("TexteIndique")), QString::fromUtf8(c.indique));
        EXPECT_TRUE(l.Valeur(QStringLiteral("TexteBasCarte")).startsWith(QString::fromUtf8(c.bas)))
            << l.Valeur(QStringLiteral("TexteBasCarte")).toStdString();
        EXPECT_EQ(l.Valeur(QStringLiteral("TexteAttention")), QStringLiteral("ATTENTION :"));
        // The late group comes after the absences: "également pour la même période".
        EXPECT_EQ(l.Enfants[1].Valeur(QStringLiteral("TexteReleve")),
                  QStringLiteral("des retards, également pour la même période,"));
        const auto &jours = l.Enfants[0].Enfants;
        ASSERT_EQ(jours.size(), 3u);
        // The detail is the worded form of the day's values: hours for a partial half-day, then
        // the morning, then the full day.
        EXPECT_EQ(jours[0].Valeur(QStringLiteral("TexteDetailJour")),
                  QStringLiteral("en 1re heure, 3e heure"));
        EXPECT_EQ(jours[1].Valeur(QStringLiteral("TexteDetailJour")), QStringLiteral("l'avant midi"));
        EXPECT_EQ(jours[2].Valeur(QStringLiteral("TexteDetailJour")), QStringLiteral("toute la journée"));
        EXPECT_EQ(l.Enfants[1].Enfants[0].Valeur(QStringLiteral("TexteDetailJour")),
                  QStringLiteral("en 6e heure"));
    }
}

TEST_F(CartesDb, NothingToPrintAndOneDay)
{
    AddPeriods(eleve->ELEVE_ID, Jan(8), {1, 2, 3}, kAbsent, AddJustification(medical));
    AddPeriods(eleve->ELEVE_ID, Jan(9), {2}, kRetard);
    // Justified absences and late arrivals without the late report: no letter.
    EXPECT_TRUE(Cartes({eleve, autre}, false, Jan(6), Jan(10)).Lettres.empty());
    EXPECT_TRUE(Cartes({}, true, Jan(6), Jan(10)).Lettres.empty());
    // The list may contain a null pupil, which must be skipped without producing a letter. Start
    // and end are the same day here, which switches the title and the sentences to their singular
    // forms.
    const TCartesAbsences un = Cartes({eleve, nullptr}, true, Jan(9), Jan(9));
    ASSERT_EQ(un.Lettres.size(), 1u);
    EXPECT_EQ(un.NomDocument, QStringLiteral("Carte d'absence du 09/01/2025"));
    const TNoeudRapportAbsences &groupe = un.Lettres[0].Enfants.at(0);
    EXPECT_EQ(groupe.Valeur(QStringLiteral("TexteReleve")),
              QStringLiteral("des retards de la journée du jeudi 9 janvier 2025"));
    EXPECT_TRUE(
        groupe.Valeur(QStringLiteral("TexteIndique")).endsWith(QStringLiteral("en retard aux cours  ce")));
    // No unjustified half-day: neither the count nor "ATTENTION :".
    EXPECT_EQ(un.Lettres[0].Valeur(QStringLiteral("TotNJ")), QStringLiteral("0"));
    // Qt treats a null and an empty QString as equal, so this passes whichever of the two stands
    // for the missing warning.
    EXPECT_EQ(un.Lettres[0].Valeur(QStringLiteral("TexteAttention")), QString());
}

TEST_F(CartesDb, SchoolValuesFromTheSiteOrTheSchool)
{
    SemaineType(eleve);
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée de Valdurix");
    // Off, the school name is a variable common to the document and taken from the global
    // parameters; on, each letter carries the name of its class's site. The switch is global, so
    // the test sets it explicitly before each half.
    GlobalParams.ABSCOURIMP = false;
    TCartesAbsences cartes = Cartes({eleve}, false, Jan(6), Jan(10));
    EXPECT_TRUE(cartes.Variables.contains(QStringLiteral("NomEcole=Athénée de Valdurix")));
    EXPECT_FALSE(cartes.Lettres.at(0).Possede(QStringLiteral("NomEcole")));

    GlobalParams.ABSCOURIMP = true;
    cartes = Cartes({eleve}, false, Jan(6), Jan(10));
    // The name is read through the class and its site below, so both pointers are checked first.
    ASSERT_TRUE(eleve->Classe && eleve->Classe->GetImplantation());
    EXPECT_EQ(cartes.Lettres.at(0).Valeur(QStringLiteral("NomEcole")),
              eleve->Classe->GetImplantation()->LIBELLE_LONG);
    for (const QString &ligne : cartes.Variables)
        EXPECT_FALSE(ligne.startsWith(QLatin1String("NomEcole="))) << ligne.toStdString();

    // A class without site: no school values at all.
    eleve->Classe->CodeImplantation = QStringLiteral("INCONNU");
    ASSERT_EQ(eleve->Classe->GetImplantation(), nullptr);
    cartes = Cartes({eleve}, false, Jan(6), Jan(10));
    EXPECT_FALSE(cartes.Lettres.at(0).Possede(QStringLiteral("NomEcole")));
    for (const QString &ligne : cartes.Variables)
        EXPECT_FALSE(ligne.startsWith(QLatin1String("NomEcole="))) << ligne.toStdString();
}

// ---------------------------------------------------------------- sheets

TEST_F(CartesDb, SheetMonthsCodesAndNeant)
{
    // Only December... of the range November-December, with an information
    // note alone on one day and a justified period with its remarks.
    AddPeriods(eleve->ELEVE_ID, Day(2024, 12, 2), {1, 2}, kAbsent);
    AddPeriods(eleve->ELEVE_ID, Day(2024, 12, 3), {4}, kRetard);
    // A present period with only an information note must give no line: four of the pupil's days
    // have rows, yet December is expected to have three children. The fourth of the month is the
    // one left out.
    AddPeriods(eleve->ELEVE_ID, Day(2024, 12, 4), {1}, kPresent, AddJustification(info));
    const int j = AddJustification(medical);
    {
        // The braces end the query object's life before the next rows are written.
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE JUSTIFICATIFS SET REMARQUES = 'Grippe' WHERE JUSTIF_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(j);
        q.ExecSQL();
    }
    AddPeriods(eleve->ELEVE_ID, Day(2024, 12, 5), {2}, kAbsent, j);
    Execute(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 3 WHERE ELEVE_ID = :iEleve"),
            eleve->ELEVE_ID);

    const TNoeudRapportAbsences fiche = FicheDetail(*ecole, *eleve, Day(2024, 11, 1), Day(2024, 12, 31));
    EXPECT_EQ(fiche.Libelle, eleve->GetNomMajuscule());
    // November has no rows and therefore no node; months are not padded to fill the requested
    // range.
    ASSERT_EQ(fiche.Enfants.size(), 1u);
    const TNoeudRapportAbsences &decembre = fiche.Enfants[0];
    EXPECT_EQ(decembre.Libelle, QStringLiteral("12"));
    EXPECT_EQ(decembre.Valeur(QStringLiteral("LibelleMois")), QStringLiteral("Décembre"));
    ASSERT_EQ(decembre.Enfants.size(), 3u);
    const struct
    {
        const char *jour;
        const char *codes;
        const char *remarque;
    } attendus[] = {{"lundi 2 :", "O,O,-,-,-,-,-,-", ""},
                    {"mardi 3 :", "-,-,-,R,-,-,-,-", ""},
                    {"jeudi 5 :", "-,M,-,-,-,-,-,-", "Grippe"}};
    // Each period prints one character: "O" for an unjustified absence, "R" for a late arrival,
    // the model's own code, here "M", for a justified one, and "-" for nothing to report. The day
    // has eight periods, so an H9 value must not exist.
    for (size_t i = 0; i < 3; ++i) {
        const TNoeudRapportAbsences &d = decembre.Enfants[i];
        EXPECT_EQ(d.Valeur(QStringLiteral("JourAbsence")), QString::fromUtf8(attendus[i].jour));
        QStringList codes;
        for (int h = 1; h <= 8; ++h)
            codes << d.Valeur(QStringLiteral("H") + QString::number(h));
        EXPECT_EQ(codes.join(QLatin1Char(',')), QLatin1String(attendus[i].codes)) << i;
        EXPECT_FALSE(d.Possede(QStringLiteral("H9")));
        EXPECT_EQ(d.Valeur(QStringLiteral("Remarque")), QLatin1String(attendus[i].remarque));
    }
    // The year's totals: ABSENCE_INIT in the unjustified ones only.
    EXPECT_EQ(fiche.Valeur(QStringLiteral("TotAbsNJ")), QStringLiteral("3"));
    EXPECT_EQ(fiche.Valeur(QStringLiteral("TotAbsJus")), QStringLiteral("0"));
    EXPECT_EQ(fiche.Valeur(QStringLiteral("TotAbs")), QStringLiteral("3"));
    EXPECT_EQ(fiche.Valeur(QStringLiteral("TotRet")), QStringLiteral("1"));
    EXPECT_EQ(fiche.Valeur(QStringLiteral("TotRetNJ")), QStringLiteral("1"));
    EXPECT_EQ(fiche.Valeur(QStringLiteral("TotRetJus")), QStringLiteral("0"));

    const TNoeudRapportAbsences vide = FicheDetail(*ecole, *autre, Day(2024, 11, 1), Day(2024, 12, 31));
    // A pupil without rows still gets one month and one day node, so the sheet prints a "NÉANT"
    // line instead of nothing. The day node carries no values at all.
    ASSERT_EQ(vide.Enfants.size(), 1u);
    EXPECT_EQ(vide.Enfants[0].Libelle, QStringLiteral("néant"));
    EXPECT_EQ(vide.Enfants[0].Valeur(QStringLiteral("LibelleMois")), QStringLiteral("NÉANT"));
    ASSERT_EQ(vide.Enfants[0].Enfants.size(), 1u);
    EXPECT_EQ(vide.Enfants[0].Enfants[0].Libelle, QStringLiteral("néant"));
    EXPECT_TRUE(vide.Enfants[0].Enfants[0].Variables.isEmpty());

    const QStringList v = VariablesFicheDetail(*ecole, *eleve, Day(2024, 11, 1), Day(2024, 12, 31));
    EXPECT_TRUE(
        v.contains(QStringLiteral("NomRapportSSTitre=Détail des absences concernant la période comprise "
                                  "entre le 1 novembre 2024 et le 31 décembre 2024.")));
    EXPECT_TRUE(v.contains(QStringLiteral("AnneeScolaire=") + ecole->GetLibelleAnneeScolaire()));
}

TEST_F(CartesDb, LegendLinesTwoModelsALine)
{
    AddModel(QStringLiteral("Convocation"), 1, QStringLiteral("C"), true);
    const int obsolete = AddModel(QStringLiteral("Ancien motif"), 0, QStringLiteral("V"), true);
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE TYPE_JUSTIF SET FLG_OBSOLETE = 1 WHERE TYPE_JUSTIF_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(obsolete);
        q.ExecSQL();
    }
    AddPeriods(eleve->ELEVE_ID, Jan(6), {1, 2, 3}, kAbsent);
    AddPeriods(eleve->ELEVE_ID, Jan(7), {1, 2, 3}, kAbsent, AddJustification(medical));
    AddPeriods(eleve->ELEVE_ID, Jan(9), {2}, kRetard);
    Execute(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = 3 WHERE ELEVE_ID = :iEleve"),
            eleve->ELEVE_ID);
    // The fixture's school was loaded before the two models were added, so a fresh one is read.
    // The pupil must then come from this school too, and relue has to stay alive as long as e is
    // used.
    const std::unique_ptr<TEcole> relue = LoadYear();
    TEleve *e = relue->GetEleveById(eleve->ELEVE_ID);

    // Five models of types 0 and 1 (medical, excuse, refused, two more);
    // the information model is left out, the obsolete one in the older grid.
    const struct
    {
        const char *code;
        bool sansObsoletes;
        int lignes;
        const char *derniere;
    } cas[] = {{"A", false, 4, "V|Ancien motif|0||"}, {"O", true, 3, "X|Motif refusé|0|C|Convocation"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.code);
        // The code for an unjustified absence is chosen by the caller and printed as given in the
        // first line.
        const auto lignes = LignesLegende(*relue, *e, QLatin1String(c.code), c.sansObsoletes);
        ASSERT_EQ(int(lignes.size()), c.lignes);
        EXPECT_EQ(lignes[0].Valeur(QStringLiteral("Code")), QLatin1String(c.code));
        EXPECT_EQ(lignes[0].Valeur(QStringLiteral("Libelle")), QStringLiteral("Absence injustifiée"));
        // Without ABSENCE_INIT, unlike the detail's TotAbsNJ.
        EXPECT_EQ(lignes[0].Valeur(QStringLiteral("Total")), QStringLiteral("1"));
        EXPECT_EQ(lignes[0].Valeur(QStringLiteral("Code2")), QStringLiteral("R"));
        EXPECT_EQ(lignes[0].Valeur(QStringLiteral("Total2")), QStringLiteral("1"));
        EXPECT_EQ(lignes[1].Valeur(QStringLiteral("Code")), QStringLiteral("M"));
        EXPECT_EQ(lignes[1].Valeur(QStringLiteral("Total")), QStringLiteral("1"));
        EXPECT_EQ(lignes[1].Valeur(QStringLiteral("Code2")), QStringLiteral("E"));
        const TNoeudRapportAbsences &d = lignes.back();
        const QString derniere =
            QStringList{d.Valeur(QStringLiteral("Code")), d.Valeur(QStringLiteral("Libelle")),
                        d.Valeur(QStringLiteral("Total")), d.Valeur(QStringLiteral("Code2")),
                        d.Valeur(QStringLiteral("Libelle2"))}
                .join(QLatin1Char('|'));
        EXPECT_EQ(derniere, QString::fromUtf8(c.derniere));
    }
    // One half-day from the three periods of 6 January plus the 3 of ABSENCE_INIT gives 4, where
    // the legend's first line shows 1 for the same pupil.
    EXPECT_EQ(FicheDetail(*relue, *e, Jan(6), Jan(10)).Valeur(QStringLiteral("TotAbsNJ")),
              QStringLiteral("4"));
}

// ---------------------------------------------------------------- recapitulation

TEST_F(CartesDb, RecapitulationCountersAndClasses)
{
    // Three morning periods, one under a type-0 model: one absent half-day,
    // neither justified nor unjustified.
    AddPeriods(eleve->ELEVE_ID, Jan(6), {1}, kAbsent, AddJustification(medical));
    // Together with the certified period 1 this makes the mixed half-day: it counts in TotAbsence
    // but in none of TotCM, TotExcuse or TotInjus. The next day is excused throughout, which gives
    // TotExcuse 1 and TotAbsence 2. TotRetard takes both late arrivals, justified or not.
    AddPeriods(eleve->ELEVE_ID, Jan(6), {2, 3}, kAbsent);
    AddPeriods(eleve->ELEVE_ID, Jan(7), {1, 2, 3}, kAbsent, AddJustification(excuse));
    AddPeriods(eleve->ELEVE_ID, Jan(8), {1}, kRetard);
    AddPeriods(eleve->ELEVE_ID, Jan(9), {2}, kRetard, AddJustification(excuse));

    // A classmate, and a pupil of another class.
    TEleve *voisin = nullptr, *ailleurs = nullptr;
    for (int id : school.studentIds) {
        TEleve *e = ecole->GetEleveById(id);
        if (!e || e == eleve)
            continue;
        if (e->Classe == eleve->Classe && !voisin)
            voisin = e;
        if (e->Classe != eleve->Classe && !ailleurs)
            ailleurs = e;
    }
    ASSERT_TRUE(voisin && ailleurs);
    // A new class node starts when the class differs from that of the pupil before, and null
    // entries are skipped. So the first two pupils share node 0, ailleurs opens node 1, and eleve,
    // met again, opens node 2. A caller wanting one node per class has to pass the pupils sorted
    // by class.
    const QList<TEleve *> eleves{eleve, voisin, nullptr, ailleurs, eleve};
    const auto classes = RecapitulatifClasses(eleves, Jan(6), Jan(10));
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].Valeur(QStringLiteral("Classe")), eleve->Classe->GetLibelle());
    ASSERT_EQ(classes[0].Enfants.size(), 2u);
    const TNoeudRapportAbsences &n = classes[0].Enfants[0];
    EXPECT_EQ(n.Libelle, eleve->GetNomPrenom());
    const char *const attendus[][2] = {
        {"TotRetard", "2"}, {"TotCM", "0"}, {"TotExcuse", "1"}, {"TotInjus", "0"}, {"TotAbsence", "2"}};
    for (const auto &a : attendus)
        EXPECT_EQ(n.Valeur(QLatin1String(a[0])), QLatin1String(a[1])) << a[0];
    // A class met again later gets a node of its own.
    EXPECT_EQ(classes[2].Libelle, classes[0].Libelle);
    EXPECT_EQ(classes[1].Libelle, ailleurs->Classe->GetLibelle());

    const QStringList v = VariablesRecapitulatif(*ecole, Jan(6), Jan(6));
    EXPECT_TRUE(v.contains(QStringLiteral("TextePeriode=Le 06/01/2025")));
    // The print date is the current time, so this holds only while the test's clock stands at 15
    // January 2025, 10:00.
    EXPECT_TRUE(v.contains(QStringLiteral("DateJour=mercredi 15 janvier 2025 10:00")));
    EXPECT_TRUE(VariablesRecapitulatif(*ecole, Jan(6), Jan(10))
                    .contains(QStringLiteral("TextePeriode=Période du 06/01/2025 au 10/01/2025")));
}

// ---------------------------------------------------------------- the demo's month

class CartesMoisDb : public AbsencesMoisDb
{
};

TEST_F(CartesMoisDb, EveryMarkedPupilOfTheMonthAndNoOther)
{
    const std::unique_ptr<TEcole> ecole = LoadYear();
    TContexteImpressionAbsences contexte;
    contexte.Ecole = ecole.get();
    QList<TEleve *> eleves;
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id))
            eleves << e;
    const TDateTime debut = DebutMoisDemoAbsences(kYear), fin = FinMoisDemoAbsences(kYear);
    const TCarteAbsence textes;
    const TCartesAbsences cartes = ConstruitCartesAbsence(contexte, eleves, true, debut, fin, textes);
    // Without this, the loops over the letters below would pass on an empty result without
    // checking anything.
    ASSERT_FALSE(cartes.Lettres.empty());
    // A set, because the journal repeats a pupil who has two letters and only the presence matters
    // here.
    QSet<int> avecLettre;
    for (TEleve *e : cartes.Journal)
        avecLettre.insert(e->ELEVE_ID);
    for (TEleve *e : eleves) {
        TAbsences &a = *e->GetAbsences();
        // The expectation is computed from the pupil's absences, apart from the letters: one
        // unjustified late arrival or one unjustified day is enough. Comparing for equality checks
        // both directions, so a missing letter and a superfluous one both fail.
        const bool attendu =
            a.CountUnjustifiedLateArrivals(debut, fin) > 0 || !a.GetJoursNonJustifies(debut, fin).empty();
        EXPECT_EQ(avecLettre.contains(e->ELEVE_ID), attendu) << e->ELEVE_ID;
    }
    // Every day line lies within the month and tells something.
    for (const TNoeudRapportAbsences &l : cartes.Lettres)
        for (const TNoeudRapportAbsences &g : l.Enfants)
            for (const TNoeudRapportAbsences &j : g.Enfants) {
                // Reads the date back from the day's label, which has to keep the dd/MM/yyyy form
                // for this to parse.
                const QDate d = QDate::fromString(j.Libelle, QStringLiteral("dd/MM/yyyy"));
                EXPECT_GE(TDateTime::FromDate(d), debut);
                EXPECT_LE(TDateTime::FromDate(d), fin);
                EXPECT_FALSE(j.Valeur(QStringLiteral("TexteDetailJour")).isEmpty())
                    << j.Libelle.toStdString();
            }
}

} // namespace
