// Finding an existing pupil: the tolerant identity comparison and the
// national-number search.

#include "model/school/EcritureEleves.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

// The default pupil has accents, a hyphen and a name longer than 19 characters, so that one record
// is enough to try the tolerances of the comparison. The matricule is empty unless a test sets it.
struct Identite
{
    QString nom = QStringLiteral("Vandenberghe-Lemaître Xavier");
    QString prenom = QStringLiteral("Théodorine");
    TDateTime naissance = TDateTime::EncodeDate(2010, 5, 4);
    QString lieu = QStringLiteral("Liège");
    QString pays = QStringLiteral("BE");
    QString nomResp = QStringLiteral("Vandenberghe");
    QString prenomResp = QStringLiteral("Éric");
    QString adresse = QStringLiteral("Rue de l'Église");
    QString codePostal = QStringLiteral("4000");
    QString matricule;
};

// Writes the pupil and his address, and returns his identifier. No study is added, and the
// searches still find him: they are not limited to the pupils of the loaded year.
int Stocke(const Identite &i)
{
    // The identifiers come from the counter, so a pupil stored later has a higher one; "newest" in
    // these tests means the highest.
    const int id = DataModule1->NextCounter(QStringLiteral("ELEVES"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, LIEU_NAISSANCE, "
                               "CODE_PAYS_NAIS, MATRICULE) VALUES (:i, :n, :p, :d, :l, :c, :m)"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("n")).SetAsString(i.nom);
    q.ParamByName(QStringLiteral("p")).SetAsString(i.prenom);
    q.ParamByName(QStringLiteral("d")).SetAsDateTime(i.naissance);
    q.ParamByName(QStringLiteral("l")).SetAsString(i.lieu);
    q.ParamByName(QStringLiteral("c")).SetAsString(i.pays);
    q.ParamByName(QStringLiteral("m")).SetAsString(i.matricule);
    q.ExecSQL();
    TQueryInternal a;
    // Only the first responsable is stored. A search that gives the same person as second
    // responsable must therefore compare across the two positions.
    a.SQL().Add(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, NOM_RESP, PRENOM_RESP, ADRESSE, CODE_POSTAL2) "
                               "VALUES (:i, :n, :p, :a, :c)"));
    a.ParamByName(QStringLiteral("i")).SetAsInteger(id);
    a.ParamByName(QStringLiteral("n")).SetAsString(i.nomResp);
    a.ParamByName(QStringLiteral("p")).SetAsString(i.prenomResp);
    a.ParamByName(QStringLiteral("a")).SetAsString(i.adresse);
    a.ParamByName(QStringLiteral("c")).SetAsString(i.codePostal);
    a.ExecSQL();
    return id;
}

int Cherche(TEcole &ecole, const QString &nom, const QString &prenom, TDateTime naissance,
            const QString &lieu, const QString &pays, const QString &nomResp1, const QString &nomResp2,
            const QString &prenomResp1, const QString &prenomResp2, const QString &adresse,
            const QString &codePostal, const QString &matricule)
{
    // The order differs from this helper's: ChercheDoublon takes name and first name together for
    // each responsable, and the birth date near the end. Most of the parameters are strings, so
    // two of them swapped would compile without a word.
    return ecole.ChercheDoublon(nom, prenom, lieu, pays, nomResp1, prenomResp1, nomResp2, prenomResp2,
                                adresse, codePostal, naissance, matricule);
}

} // namespace

// Each case names the rules that hold: every field of a rule left out is
// changed, every other is given as the file would give it (other case, no
// accents, a hyphen as a blank, a different end after the 19th character, the
// responsable as second responsable).
TEST_F(YearDb, ChercheDoublonAcceptsTheListedCombinationsOnly)
{
    const Identite stocke;
    const int id = Stocke(stocke);
    // A newer pupil alike in all but his own matricule is someone else.
    Identite autre = stocke;
    autre.matricule = QStringLiteral("777");
    // Stored second and alike in all the fields compared, so it would be a rival in each case
    // below; the expected identifier is still that of the first one.
    Stocke(autre);
    const auto ecole = Load();

    struct Case
    {
        const char *regles;
        bool trouve;
    };
    const Case cases[] = {
        {"ABCDE", true},    {"ABCFG", true},   {"ABCDH", true}, {"ABDHI", true},   {"ABDEI", true},
        {"ABEHI", true},    {"ABCEI", true},   {"ABDEF", true}, {"BCDEF", true},   {"BCEGI", true},
        {"ABCD", true},     {"ABCE", true},    {"ABCG", true},  {"ABCFHI", false}, {"ACDEFGHI", false},
        {"BCDFGHI", false}, {"ABDFGH", false}, {"ABHI", false}, {"ABC", false},    {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.regles);
        const QString r = QLatin1String(c.regles);
        // True if the case lists the letter, and the field is then given in its equivalent form.
        auto tient = [&r](char regle) { return r.contains(QLatin1Char(regle)); };
        // Nineteen characters of the name are compared. The stored one begins with
        // "Vandenberghe-Lemaît", which matches "VANDENBERGHE LEMAIT" whatever follows;
        // "VANDENBERGHE LEMAIX" differs at the nineteenth character exactly. The birth date has no
        // tolerance: one day more is another date.
        const int found =
            Cherche(*ecole,
                    tient('A') ? QStringLiteral("VANDENBERGHE LEMAITRE XAVIERUS")
                               : QStringLiteral("VANDENBERGHE LEMAIX"),
                    tient('B') ? QStringLiteral("theodorine") : QStringLiteral("Théodora"),
                    tient('C') ? stocke.naissance : stocke.naissance + 1,
                    tient('D') ? QStringLiteral("LIEGE") : QStringLiteral("Namur"),
                    tient('E') ? QStringLiteral("be") : QStringLiteral("FR"), QStringLiteral("Dupont"),
                    tient('F') ? QStringLiteral("vandenberghe") : QStringLiteral("Durand"),
                    QStringLiteral("Anne"), tient('G') ? QStringLiteral("ERIC") : QStringLiteral("Marc"),
                    tient('H') ? QStringLiteral("RUE DE L'EGLISE") : QStringLiteral("Rue Neuve"),
                    tient('I') ? QStringLiteral("4000") : QStringLiteral("5000"), QString());
        // A search without a match returns 0, not an exception.
        EXPECT_EQ(found, c.trouve ? id : 0);
    }
}

TEST_F(YearDb, ChercheDoublonFindsAMatriculeButNeverABlankOne)
{
    Identite connu;
    connu.nom = QStringLiteral("Quelquun");
    connu.prenom = QStringLiteral("Dautre");
    connu.matricule = QStringLiteral("12345");
    const int withMatricule = Stocke(connu);
    Identite sans;
    // This pupil has an empty matricule in the table: he is the one a blank search would find if
    // blanks were compared like any other value.
    sans.nom = QStringLiteral("Sans");
    sans.prenom = QStringLiteral("Matricule");
    const int newest = Stocke(sans);
    const auto ecole = Load();
    // Nothing in this identity is like a stored pupil, so a result other than 0 can come only from
    // the matricule.
    auto stranger = [&](const QString &matricule) {
        return Cherche(*ecole, QStringLiteral("Inconnu"), QStringLiteral("Personne"),
                       TDateTime::EncodeDate(2001, 1, 1), QStringLiteral("Ailleurs"), QStringLiteral("XX"),
                       QString(), QString(), QString(), QString(), QString(), QString(), matricule);
    };
    EXPECT_EQ(stranger(QStringLiteral("12345")), withMatricule);
    EXPECT_EQ(stranger(QString()), 0);
    EXPECT_EQ(stranger(QStringLiteral("  ")), 0);
    // The whole matricule must match; the beginning of one is not enough.
    EXPECT_EQ(stranger(QStringLiteral("1234")), 0);

    // Pupils written after the first search are seen after a release.
    Identite plusTard = sans;
    plusTard.matricule = QStringLiteral("55555");
    const int later = Stocke(plusTard);
    // The pupil is in the table, but the searches above have already read their data and this one
    // goes on using it.
    EXPECT_EQ(stranger(QStringLiteral("55555")), 0);
    ecole->ReleaseQueryDoublons();
    EXPECT_EQ(stranger(QStringLiteral("55555")), later);
    EXPECT_GT(later, newest);
}

TEST_F(YearDb, ChercheEleveParNissCleansTheNumberAndTakesTheNewestHolder)
{
    // The last two numbers, 3 and 6, come back as TYPE_ENSEIGNEMENT and NIVEAU at the end of each
    // successful search, which shows that they are taken from the class code.
    AddClassCode(QStringLiteral("9Z"), QStringLiteral("9Z"), 3, 6);
    // Two pupils hold the same national number, one stored with its punctuation and the other as
    // bare digits, so they meet only once both are cleaned.
    const int older = AddPupil(QStringLiteral("Ancien"), QStringLiteral("Porteur"), QString(),
                               QStringLiteral("M"), QStringLiteral("85.07.30-033.28"));
    const int newer = AddPupil(QStringLiteral("Nouveau"), QStringLiteral("Porteur"), QString(),
                               QStringLiteral("F"), QStringLiteral("85073003328"));
    Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, ADRESSE, LOCALITE, RESPONSABLE1_CIVILITE) "
                        "VALUES (%1, 'Rue Haute', 'Huy', 2)")
             .arg(newer));
    // Both have a study in the year before. The newer pupil gets another one below, so the class
    // returned must be that of his latest study, 9Z and not 3G.
    for (int id : {older, newer}) {
        Etude e;
        e.year = kYear - 1;
        e.classe = e.grille = QStringLiteral("3G");
        AddStudy(id, e);
    }
    Etude latest;
    latest.classe = latest.grille = QStringLiteral("9Z");
    AddStudy(newer, latest);
    const auto ecole = Load();
    QStringList niss, ids;
    // Two lists read side by side: the pupil at a position of the second holds the number at the
    // same position of the first. They must keep the same length and order until they are given to
    // the search.
    ecole->ChargeListeNiss(niss, ids);
    ASSERT_EQ(niss.size(), ids.size());
    // The two holders make a single entry, in bare digits.
    EXPECT_EQ(niss.count(QStringLiteral("85073003328")), 1);

    struct Case
    {
        const char *typed;
        int expected;
    };
    // The separators typed do not matter, dots, hyphen or blanks. Eleven digits that nobody holds
    // and an empty number both give 0, without an exception.
    const Case cases[] = {{"85.07.30-033.28", newer},
                          {"85 07 30 033 28", newer},
                          {"85073003328", newer},
                          {"12345678901", 0},
                          {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TEleveTrouve trouve;
        // A leftover from an earlier search: when nobody is found, the result must be emptied and
        // not left as it was.
        trouve.NOM = QStringLiteral("reste");
        ecole->ChercheEleveParNiss(QLatin1String(c.typed), niss, ids, trouve);
        EXPECT_EQ(trouve.ELEVE_ID, c.expected);
        if (c.expected == 0) {
            EXPECT_TRUE(trouve.NOM.isEmpty());
            continue;
        }
        EXPECT_EQ(trouve.NOM, QStringLiteral("Nouveau"));
        EXPECT_EQ(trouve.SEXE_TYPE, QStringLiteral("F"));
        EXPECT_EQ(trouve.LOCALITE, QStringLiteral("Huy"));
        EXPECT_EQ(trouve.RESPONSABLE1_CIVILITE, 2);
        EXPECT_EQ(trouve.ANNEE_SCOLAIRE, kYear);
        EXPECT_EQ(trouve.CLASSE_CODE, QStringLiteral("9Z"));
        EXPECT_EQ(trouve.LIBELLE_OFFICIEL, QStringLiteral("Libellé 9Z"));
        EXPECT_EQ(trouve.NIVEAU, 6);
        EXPECT_EQ(trouve.TYPE_ENSEIGNEMENT, 3);
    }

    TEleveTrouve trouve;
    // Without its separators the number has twelve digits, one too many, and that raises an
    // exception instead of giving 0. The message quotes the number as it was typed, not cleaned.
    try {
        ecole->ChercheEleveParNiss(QStringLiteral("85.07.30-033.289"), niss, ids, trouve);
        ADD_FAILURE() << "a twelve-digit number was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Le numéro nationnal possède une longueur incorrecte : 85.07.30-033.289"));
    }
}
