// Pupils of a student file as an administration might send them at its
// worst: quotes, statement fragments, markers, controls, other scripts,
// texts longer than their columns, impossible dates. Each record is refused
// with a French message before anything of it is written, or written and
// read back as the file gave it (texts cut to their columns, in characters).

#include "core/GlobalRecords.h"
#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/tests/RandomInputs.h"
#include "model/school/EcritureEleves.h"
#include "model/school/tests/year/YearFixture.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Fixed, so that every run draws the same records and a failure at record n can be repeated.
constexpr std::uint64_t kImportSeed = 0x5EED2B01;
constexpr int kImportRecords = 400;

// One text of the record, its column and its size in the schema, and how a
// refusal names it.
struct ChampTexte
{
    // A pointer to member, so that one loop over the table can fill, judge and read back any text
    // of a record through f.*c.membre.
    QString TInfoSiel::*membre;
    const char *table;   // nullptr: not written by a new pupil's import
    const char *colonne;
    // In characters as Caracteres counts them, not in UTF-16 units.
    int taille;
    const char *libelle;
};

// This table drives the drawing of a record, the forecast of its faults and the comparison with
// the stored rows. FicheAuHasard draws in this order, so adding, moving or resizing an entry
// changes the records a seed gives. Entries without a table are still judged by Defauts, but the
// column loop skips them; the languages among them are compared separately, because their column
// depends on two members.
const ChampTexte kChamps[] = {
    {&TInfoSiel::Matricule, "ELEVES", "MATRICULE", 20, "le matricule"},
    {&TInfoSiel::Nom, "ELEVES", "NOM", 30, "le nom"},
    {&TInfoSiel::Prenom, "ELEVES", "PRENOM", 30, "le prénom"},
    {&TInfoSiel::Sexe, "ELEVES", "SEXE_TYPE", 1, "le sexe"},
    {&TInfoSiel::LieuNaissance, "ELEVES", "LIEU_NAISSANCE", 35, "le lieu de naissance"},
    {&TInfoSiel::CodePaysNais, "ELEVES", "CODE_PAYS_NAIS", 5, "le pays de naissance"},
    {&TInfoSiel::CodeNationalite, "ELEVES", "CODE_NATIONALITE", 5, "la nationalité"},
    {&TInfoSiel::Niss, "ELEVES", "NISS", 30, "le numéro national"},
    {&TInfoSiel::Adresse, "ADRESSE", "ADRESSE", 40, "l'adresse"},
    {&TInfoSiel::Numero, "ADRESSE", "NUMERO", 10, "le numéro"},
    {&TInfoSiel::NumBoite, "ADRESSE", "NUM_BOITE", 5, "la boîte"},
    {&TInfoSiel::CodePostal, "ADRESSE", "CODE_POSTAL2", 10, "le code postal"},
    {&TInfoSiel::Localite, "ADRESSE", "LOCALITE", 35, "la localité"},
    {&TInfoSiel::CodePays, "ADRESSE", "CODE_PAYS", 5, "le pays"},
    {&TInfoSiel::TelDomicile, "ADRESSE", "TEL_DOMICILE", 15, "le téléphone du domicile"},
    {&TInfoSiel::TelBureau, "ADRESSE", "TEL_BUREAU", 15, "le téléphone du bureau"},
    {&TInfoSiel::Telephone3, "ADRESSE", "TELEPHONE3", 20, "le troisième téléphone"},
    {&TInfoSiel::NomResp, "ADRESSE", "NOM_RESP", 30, "le nom du responsable"},
    {&TInfoSiel::PrenomResp, "ADRESSE", "PRENOM_RESP", 30, "le prénom du responsable"},
    {&TInfoSiel::QualiteResp, "ADRESSE", "QUALITE_RESP", 30, "la qualité du responsable"},
    {&TInfoSiel::Mail, "ADRESSE", "MAIL", 250, "le courriel"},
    {&TInfoSiel::Resp2Nom, "ADRESSE", "RESPONSABLE2_NOM", 30, "le nom du second responsable"},
    {&TInfoSiel::Resp2Prenom, "ADRESSE", "RESPONSABLE2_PRENOM", 30, "le prénom du second responsable"},
    {&TInfoSiel::Resp2Qualite, "ADRESSE", "RESPONSABLE2_QUALITE", 30, "la qualité du second responsable"},
    {&TInfoSiel::Resp2Telephone1, "ADRESSE", "RESPONSABLE2_TELEPHONE1", 15,
     "le premier téléphone du second responsable"},
    {&TInfoSiel::Resp2Telephone2, "ADRESSE", "RESPONSABLE2_TELEPHONE2", 15,
     "le deuxième téléphone du second responsable"},
    {&TInfoSiel::Resp2Telephone3, "ADRESSE", "RESPONSABLE2_TELEPHONE3", 15,
     "le troisième téléphone du second responsable"},
    {&TInfoSiel::Resp2Mail, "ADRESSE", "RESPONSABLE2_MAIL", 250, "le courriel du second responsable"},
    {&TInfoSiel::Resp2Adresse, "ADRESSE", "RESPONSABLE2_ADRESSE", 40, "l'adresse du second responsable"},
    {&TInfoSiel::Resp2Numero, "ADRESSE", "RESPONSABLE2_NUMERO", 10, "le numéro du second responsable"},
    {&TInfoSiel::Resp2NumBoite, "ADRESSE", "RESPONSABLE2_NUM_BOITE", 5, "la boîte du second responsable"},
    {&TInfoSiel::Resp2CodePostal, "ADRESSE", "RESPONSABLE2_CODE_POSTAL", 10,
     "le code postal du second responsable"},
    {&TInfoSiel::Resp2Localite, "ADRESSE", "RESPONSABLE2_LOCALITE", 35, "la localité du second responsable"},
    {&TInfoSiel::Resp2CodePays, "ADRESSE", "RESPONSABLE2_CODE_PAYS", 5, "le pays du second responsable"},
    {&TInfoSiel::ClasseCode, "ETUDES", "CLASSE_CODE", 10, "le code de classe"},
    {&TInfoSiel::GrilleCode, "ETUDES", "GRILLE_CODE", 18, "le code de grille"},
    {&TInfoSiel::CodeImplantation, "ETUDES", "CODE_IMPLANTATION", 10, "l'implantation"},
    {&TInfoSiel::SousClasse, "ETUDES", "SOUS_CLASSE", 1, "la sous-classe"},
    {&TInfoSiel::CodeReligion, "ETUDES", "CODE_RELIGION", 1, "le cours philosophique"},
    {&TInfoSiel::CodeLangue1, nullptr, "CODE_LANGUE", 1, "la première langue"},
    {&TInfoSiel::CodeLangue2, nullptr, "CODE_LANGUE_2", 1, "la deuxième langue"},
    {&TInfoSiel::CodeLangue3, nullptr, "CODE_LANGUE_3", 1, "la troisième langue"},
    {&TInfoSiel::CodeLangueAlt1, nullptr, "CODE_LANGUE", 1, "la première langue de remplacement"},
    {&TInfoSiel::CodeLangueAlt2, nullptr, "CODE_LANGUE_2", 1, "la deuxième langue de remplacement"},
    {&TInfoSiel::CodeLangueAlt3, nullptr, "CODE_LANGUE_3", 1, "la troisième langue de remplacement"},
    {&TInfoSiel::CodeIntExt, "ETUDES", "CODE_INTEXT", 1, "l'internat"},
    {&TInfoSiel::LibelleOption, nullptr, "LIBELLE_OPTION", 120, "l'option"},
    {&TInfoSiel::Type, "ETUDES", "TYPE", 10, "le type"},
    {&TInfoSiel::Forme, "ETUDES", "FORME", 10, "la forme"},
    {&TInfoSiel::PhaseSp, "ETUDES", "PHASE_SP", 10, "la phase"},
    {&TInfoSiel::Maturite, "ETUDES", "MATURITE", 10, "la maturité"},
    {&TInfoSiel::DescriptifGrille, nullptr, "DESCRIPTIF", 60, "le descriptif de la grille"},
};

// The codes that find a pupil, his class or his grid: longer than their
// column, they are refused rather than cut.
bool EstCode(const ChampTexte &c)
{
    // The choice goes by exact column name: CODE_POSTAL2 or CODE_PAYS are ordinary texts here, and
    // are cut when too long.
    const QLatin1String col(c.colonne);
    return col == QLatin1String("MATRICULE") || col == QLatin1String("CLASSE_CODE") ||
           col == QLatin1String("GRILLE_CODE");
}

// Characters as the server counts them, surrogate pairs as one.
int Caracteres(const QString &s)
{
    // An emoji such as "😀" has size 2 as a QString but counts as 1 here.
    return int(s.toUcs4().size());
}

// The first n characters, counted as above.
QString Premiers(const QString &s, int n)
{
    // Cutting in UCS-4 cannot split a surrogate pair. With n = 2, "x😀y" gives "x😀", which is three
    // UTF-16 units; left(2) would have ended on half a character.
    const QList<uint> ucs4 = s.toUcs4();
    if (ucs4.size() <= n)
        return s;
    // The length must be passed, since the list goes on past n and carries no terminator there.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()), n);
}

// True when every high surrogate is directly followed by a low one and no low one stands alone.
// The empty text passes.
bool SansDemiPaire(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            // The bound is tested first, so that a high surrogate in last place is reported
            // without reading past the end.
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            // Steps over the low half of a good pair, which the other branch would otherwise take
            // for a lone one.
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Printable form of a text for the failure messages.
std::string Montre(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += c.unicode() < 0x20 || c.isSurrogate() ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                                     : QString(c);
    return out.toStdString();
}

// The fragments that texts are built from. TexteAuHasard joins several, so a quote can meet a
// parameter marker or a comment opening. A fragment taken as SQL rather than as a value would show
// in the read-back or in the comparison of all tables at the end. Pieces are drawn by index, so
// their order and number are part of what a seed reproduces.
const QStringList &Morceaux()
{
    static const QStringList pieces = {
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("\""),
        QStringLiteral("\\"),
        QStringLiteral("\\'"),
        QStringLiteral("'; DROP TABLE ELEVES; --"),
        QStringLiteral(":name"),
        QStringLiteral(":p1"),
        QStringLiteral("?"),
        QStringLiteral("$1"),
        QStringLiteral("%1"),
        QStringLiteral("/*"),
        QStringLiteral(";"),
        QStringLiteral("\t"),
        QStringLiteral("\r\n"),
        QString(QChar(0x01)),
        QString(QChar(0x1b)),
        QString(QChar(0x7f)),
        QStringLiteral("é"),
        QStringLiteral("œ"),
        QStringLiteral("Ελληνικά"),
        QStringLiteral("مرحبا بكم"),
        QStringLiteral("😀"),
        QStringLiteral("𝔘𝔫𝔦"),
        QStringLiteral("👩‍👧"),
        QStringLiteral(" "),
        QStringLiteral("Dupont"),
        QStringLiteral("99999999999999999999999"),
        QStringLiteral("1e308"),
        QStringLiteral("-0"),
        QStringLiteral("NaN"),
    };
    return pieces;
}

// A text for a column of `taille` characters.
QString TexteAuHasard(RandomInputs &in, int taille)
{
    // Values 4 to 13, and 3 two times out of three, land in the default branch, so most texts are
    // joined fragments. The others give an empty text, blanks only, a text made to press on the
    // column's limit, or whatever AnyText yields.
    switch (in.Below(14)) {
    case 0:
        return QString();
    case 1:
        return QString(1 + in.Below(3), QLatin1Char(' '));
    // For a column of 30 this gives 28 or 29 letters and then the emoji as character 29 or 30.
    // After 29 letters it fills UTF-16 units 30 and 31, so a cut by units would split it. For a
    // column of 1 the subtraction can reach -1, which max turns into no letters.
    case 2: {
        // Longer than the column, a character outside the BMP at its last
        // place or the one before.
        QString s = QString(std::max(0, taille - 1 - in.Below(2)), QLatin1Char('x')) + QStringLiteral("😀");
        for (int n = 1 + in.Below(4); n > 0; --n)
            s += Morceaux()[in.Below(int(Morceaux().size()))];
        // Up to taille + 2 omegas follow. Each takes two bytes in UTF-8, so counting bytes instead
        // of characters would cut at another place.
        return s + QString(in.Below(taille + 3), QChar(0x03A9));
    }
    case 3:
        if (in.Below(3) == 0)
            return in.AnyText();
        [[fallthrough]];
    default: {
        QString s;
        for (int n = 1 + in.Below(4); n > 0; --n)
            s += in.Below(4) == 0 ? in.Digits(1 + in.Below(4)) : Morceaux()[in.Below(int(Morceaux().size()))];
        // Now and then a NUL, which no server text can hold.
        if (in.Below(700) == 0)
            s.insert(in.Below(int(s.size()) + 1), QChar(0));
        // The insertion point may be the very end, so a NUL can be first, last or in between.
        return s;
    }
    }
}

// A date as the reader gives it: none, a real one (possibly with a time), a
// text read leniently (an impossible one giving none), or any value at all.
TDateTime DateAuHasard(RandomInputs &in)
{
    // Mostly days that do not exist, such as 29 February in 2023, which is no leap year;
    // 14/02/2009 is a real one among them.
    static const char *const textes[] = {"31/02/2024", "00/00/0000", "29/02/2023", "32/01/2010",
                                         "15/13/2009", "abc",        "01/01/0",    "14/02/2009"};
    switch (in.Below(6)) {
    case 0:
        return TDateTime();
    case 1:
    case 2: {
        TDateTime d;
        // One time in four any year from 1 to 9999, otherwise 1990 to 2029.
        const int y = in.Below(4) == 0 ? 1 + in.Below(9999) : 1990 + in.Below(40);
        // Drawn one by one: the order of a call's arguments is the compiler's.
        const int day = 1 + in.Below(28);
        // The day drawn above stops at 28, so it exists in whichever month comes out here.
        const int month = 1 + in.Below(12);
        if (!TryEncodeDate(y, month, day, d))
            return TDateTime();
        // A TDateTime counts in days, so seconds are added as a fraction: 43200 / 86400 is 0.5,
        // which is noon.
        return in.Below(3) == 0 ? d + double(in.Below(86400)) / 86400.0 : d;
    }
    case 3:
        return StrToDateDefault(QString::fromLatin1(textes[in.Below(int(std::size(textes)))]), TDateTime());
    case 4:
        return StrToDateDefault(in.DateText(), TDateTime());
    // The value may lie outside the range of dates; Defauts then expects the record to be refused.
    default:
        return TDateTime(in.AnyDouble());
    }
}

// Apart from the empty and the blank one, each matricule ends in the record's number n, which
// keeps records distinct. In the default branch a piece of at most 12 characters, the sign and up
// to three digits make 16 at most, within the 20 of the column. The long form appends 20
// characters and the number to its text, so it has at least 21 and must be refused.
QString Matricule(RandomInputs &in, int n)
{
    switch (in.Below(8)) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral(" ");
    case 2:
        // Longer than its column.
        return TexteAuHasard(in, 20) + QStringLiteral("-1234567890123456789") + QString::number(n);
    default: {
        QString m = Morceaux()[in.Below(int(Morceaux().size()))];
        if (Caracteres(m) > 12)
            m = Premiers(m, 12);
        return m + QStringLiteral("§") + QString::number(n);
    }
    }
}

TInfoSiel FicheAuHasard(RandomInputs &in, int n)
{
    TInfoSiel f;
    // Codes are mostly drawn for half their column, 5 characters for CLASSE_CODE, but joined
    // fragments can still run over. The second test then cuts most of those back, and the few left
    // too long exercise the refusal.
    for (const ChampTexte &c : kChamps) {
        // The codes mostly fit their columns, so that enough pupils are written.
        const int taille = EstCode(c) && in.Below(12) != 0 ? std::max(1, c.taille / 2) : c.taille;
        f.*c.membre = TexteAuHasard(in, taille);
        if (EstCode(c) && in.Below(12) != 0 && Caracteres(f.*c.membre) > c.taille)
            f.*c.membre = Premiers(f.*c.membre, c.taille);
    }
    // Replaces the text the loop drew for this member, which bore no record number.
    f.Matricule = Matricule(in, n);
    f.NaissanceDate = DateAuHasard(in);
    f.InscriptionDate = DateAuHasard(in);
    f.Fondamental = in.Below(2) == 0;
    // This member and the three labels and reserve below are not in kChamps, so Defauts ignores
    // them: whatever they hold, the record must not be refused for them.
    f.EcoleId = in.AnyInt();
    f.LibelleClasse = in.AnyText();
    f.LibelleGrille = in.AnyText();
    f.Reserve = in.AnyText();
    return f;
}

// The labels of the faults the writer must refuse the record for.
QStringList Defauts(const TInfoSiel &f)
{
    // Forecasts the writer's verdict from the record alone, without asking the writer. A NUL or
    // half a surrogate pair is a fault in any text, excess length only in a code. An empty list
    // means that the record must be written.
    QStringList out;
    for (const ChampTexte &c : kChamps) {
        const QString &v = f.*c.membre;
        if (v.contains(QChar(0)) || !SansDemiPaire(v) || (EstCode(c) && Caracteres(v) > c.taille))
            out << QString::fromUtf8(c.libelle);
    }
    // A zero date means none was given, which is no fault; only a date that is set and out of
    // range is one.
    if (!f.NaissanceDate.IsZero() && !f.NaissanceDate.InRange())
        out << QStringLiteral("la date de naissance");
    if (!f.InscriptionDate.IsZero() && !f.InscriptionDate.InRange())
        out << QStringLiteral("la date d'inscription");
    return out;
}

// The file's own language wins and the replacement only fills a gap: "A" with "N" gives "A", an
// empty text with "N" gives "N", and two empty texts stay empty.
QString Langue(const QString &fichier, const QString &remplacement)
{
    return fichier.isEmpty() && !remplacement.isEmpty() ? remplacement : fichier;
}

// What a column should hold: the text cut to its size, NULL for none.
QString Attendu(const QString &v, int taille)
{
    // For no text this returns an empty one; the caller checks the NULL itself by comparing IsNull
    // with isEmpty.
    return Premiers(v, taille);
}

// Every row of a table as text, sorted.
QStringList Lignes(const QString &table)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that has a result.
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + table)) << table.toStdString();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        const QSqlRecord rec = q.record();
        // NULL gets a text of its own, so that a change between NULL and an empty value shows in a
        // comparison.
        for (int i = 0; i < rec.count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join(QChar(0x1f));
    }
    // SELECT without ORDER BY promises no order, so rows are sorted before two readings are
    // compared.
    rows.sort();
    return rows;
}

int Compte(const QString &table)
{
    return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Adds nothing to the fixture; it only gives the test a suite name of its own.
class ImportRandomInput : public YearDb
{
};

} // namespace

// For each record the faults are forecast first, then the import runs and its outcome must match:
// refused with one of those faults named, or written and found again in the three tables. Counts
// and a snapshot of every table taken before the first import then show that nothing else changed.
TEST_F(ImportRandomInput, EachRecordRefusedWithAReasonOrWrittenAsTheFileGaveIt)
{
    SCOPED_TRACE("seed " + std::to_string(kImportSeed));
    GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
    GlobalParams.SIEL_MAIL = true;
    const auto ecole = Load();

    // Names are put in capitals to match the list of written tables below whatever case the driver
    // reports, and sorted so that the later comparison ignores their order.
    const QStringList tables = [] {
        QStringList t = DataModule1->DBItm->Connection().tables();
        for (QString &name : t)
            name = name.toUpper();
        t.sort();
        return t;
    }();
    // Only these may differ at the end; a table the import newly writes to has to be added here.
    const QStringList ecrites = {QStringLiteral("ELEVES"), QStringLiteral("ADRESSE"), QStringLiteral("ETUDES"),
                                 QStringLiteral("CLASSE"), QStringLiteral("GRILLE"), QStringLiteral("COUNTERS")};
    // Taken after Load and before the first import, so that only the imports can account for a
    // difference.
    QHash<QString, QStringList> avant;
    for (const QString &t : tables)
        avant.insert(t, Lignes(t));
    const int eleves = Compte(QStringLiteral("ELEVES")), adresses = Compte(QStringLiteral("ADRESSE")),
              etudes = Compte(QStringLiteral("ETUDES"));

    // One generator serves all records, so record n depends on every draw before it and cannot be
    // produced alone.
    RandomInputs in(kImportSeed);
    int acceptes = 0, refuses = 0, coupes = 0;
    for (int n = 0; n < kImportRecords; ++n) {
        const TInfoSiel f = FicheAuHasard(in, n);
        SCOPED_TRACE("record " + std::to_string(n) + ": " + Montre(f.Matricule) + " / " + Montre(f.Nom));
        const QStringList defauts = Defauts(f);
        const int avantEleves = Compte(QStringLiteral("ELEVES"));
        int id = 0;
        QString message;
        bool ecrit = false;
        try {
            // The new identifier comes back through id, which the read-back below uses to find the
            // rows.
            ecrit = ecole->ImporteEleve(0, f, 2, TDateTime(), id);
        } catch (const Exception &e) {
            // Only the program's own exception counts as a refusal; any other kind ends the test
            // as a failure.
            message = e.Message();
        }
        // Holds after a refusal as after a success: a transaction left open would take in the
        // records that follow.
        ASSERT_FALSE(DataModule1->DBItm->InTransaction());
        if (!defauts.isEmpty()) {
            ++refuses;
            EXPECT_FALSE(ecrit) << defauts.join(QStringLiteral(", ")).toStdString();
            ASSERT_TRUE(message.startsWith(QStringLiteral("L'élève ")) &&
                        message.contains(QStringLiteral(" n'est pas repris : ")))
                << Montre(message);
            // A record can have several faults while the message need name only one, so any match
            // will do. The label must directly follow the colon: a bad NISS is found as " : le
            // numéro national ".
            const bool nomme = std::any_of(defauts.cbegin(), defauts.cend(), [&message](const QString &d) {
                return message.contains(QStringLiteral(" : ") + d + QLatin1Char(' '));
            });
            EXPECT_TRUE(nomme) << Montre(message) << " / " << defauts.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(Compte(QStringLiteral("ELEVES")), avantEleves);
            continue;
        }
        // A record without a forecast fault must raise nothing, so a refusal for an unexpected
        // reason fails here with its message.
        ASSERT_TRUE(message.isEmpty()) << Montre(message);
        ASSERT_TRUE(ecrit);
        ASSERT_GT(id, 0);
        ++acceptes;
        EXPECT_EQ(Compte(QStringLiteral("ELEVES")), avantEleves + 1);

        for (const char *table : {"ELEVES", "ADRESSE", "ETUDES"}) {
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(QStringLiteral("SELECT * FROM ") + QLatin1String(table) +
                        QStringLiteral(" WHERE ELEVE_ID = :iId"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
            q.Open();
            // Exactly one row per pupil in each table; the fields below are read from it.
            ASSERT_EQ(q.RecordCount(), 1) << table;
            for (const ChampTexte &c : kChamps) {
                if (!c.table || qstrcmp(c.table, table) != 0)
                    continue;
                QString valeur = f.*c.membre;
                // An empty first name is expected in the table as a single space and not as NULL,
                // unlike the other texts.
                if (c.membre == &TInfoSiel::Prenom && valeur.isEmpty())
                    valeur = QStringLiteral(" ");
                const QString attendu = Attendu(valeur, c.taille);
                // Adds 1 for each text that was cut, so this counts fields and not records; one
                // pupil can add several.
                coupes += attendu != valeur;
                TField &champ = q.FieldByName(QLatin1String(c.colonne));
                // NULL stands for an empty text only: a text of blanks is expected back as blanks.
                EXPECT_EQ(champ.IsNull(), attendu.isEmpty()) << c.colonne;
                EXPECT_EQ(champ.AsString(), attendu) << c.colonne << " ← " << Montre(valeur);
                EXPECT_TRUE(SansDemiPaire(champ.AsString())) << c.colonne;
            }
            // A NULL gives an invalid QDateTime, which equals the default one expected when the
            // record has no date, so both cases fit one comparison.
            auto date = [&q](const char *colonne) {
                TField &d = q.FieldByName(QLatin1String(colonne));
                return d.IsNull() ? QDateTime() : d.AsDateTime().ToDateTime();
            };
            if (qstrcmp(table, "ELEVES") == 0) {
                EXPECT_EQ(date("NAISSANCE_DATE"),
                          f.NaissanceDate.IsZero() ? QDateTime() : f.NaissanceDate.ToDateTime());
            } else if (qstrcmp(table, "ETUDES") == 0) {
                EXPECT_EQ(date("INSCRIPTION_DATE"),
                          f.InscriptionDate.IsZero() ? QDateTime() : f.InscriptionDate.ToDateTime());
                // The same date feeds two columns: with 14/02/2009 at 18:00, INSCRIPTION_DATE
                // keeps the time and DATE_INS_CLASSE holds the day alone.
                const TDateTime jour = DateOnly(f.InscriptionDate);
                EXPECT_EQ(date("DATE_INS_CLASSE"), jour.IsZero() ? QDateTime() : jour.ToDateTime());
                EXPECT_EQ(q.FieldByName(QStringLiteral("FLG_FONDAMENTAL")).AsInteger(), f.Fondamental ? 1 : 0);
                // Compared here because each column takes its value from one of two members, which
                // the table of texts cannot express.
                const QString langues[] = {Langue(f.CodeLangue1, f.CodeLangueAlt1),
                                           f.CodeLangue2.isEmpty() ? f.CodeLangueAlt2 : f.CodeLangue2,
                                           Langue(f.CodeLangue3, f.CodeLangueAlt3)};
                const char *colonnes[] = {"CODE_LANGUE", "CODE_LANGUE_2", "CODE_LANGUE_3"};
                for (int l = 0; l < 3; ++l)
                    EXPECT_EQ(q.FieldByName(QLatin1String(colonnes[l])).AsString(), Attendu(langues[l], 1))
                        << colonnes[l];
            }
        }
        // The class and grid the row names exist.
        if (!f.ClasseCode.trimmed().isEmpty()) {
            TQueryInternal c;
            c.SetRequestLive(false);
            c.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM CLASSE WHERE CLASSE_CODE = :sCode"));
            // Bound whole and not cut: an accepted record's codes already fit their columns. A
            // count of 1 also shows that a class code met in several records was not added twice.
            c.ParamByName(QStringLiteral("sCode")).SetAsString(f.ClasseCode);
            c.Open();
            EXPECT_EQ(c.Fields(0).AsInteger(), 1) << "CLASSE " << Montre(f.ClasseCode);
            // Nested because a grid is identified by its class code together with its own, so it
            // is looked for only under a class that is not blank.
            if (!f.GrilleCode.trimmed().isEmpty()) {
                TQueryInternal g;
                g.SetRequestLive(false);
                g.SQL().Add(QStringLiteral(
                    "SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = :sCode AND GRILLE_CODE = :sGrille"));
                g.ParamByName(QStringLiteral("sCode")).SetAsString(f.ClasseCode);
                g.ParamByName(QStringLiteral("sGrille")).SetAsString(f.GrilleCode);
                g.Open();
                EXPECT_EQ(g.Fields(0).AsInteger(), 1) << "GRILLE " << Montre(f.GrilleCode);
            }
        }
    }
    // These counts go into the test report, where a change in the mix of records can be seen even
    // while the limits below hold.
    RecordProperty("accepted", acceptes);
    RecordProperty("refused", refuses);
    RecordProperty("cut", coupes);
    // Enough of each kind for the run to mean something.
    EXPECT_GE(acceptes, kImportRecords / 4);
    // For 400 records the limits are 100 written, 40 refused and 100 texts cut. A change to the
    // draws that makes nearly all records fail, or none, is caught here.
    EXPECT_GE(refuses, kImportRecords / 10);
    EXPECT_GE(coupes, kImportRecords / 4);

    EXPECT_EQ(Compte(QStringLiteral("ELEVES")), eleves + acceptes);
    // Each refusal was checked against ELEVES alone, so these totals are what shows that it left
    // no row in ADRESSE or ETUDES either.
    EXPECT_EQ(Compte(QStringLiteral("ADRESSE")), adresses + acceptes);
    EXPECT_EQ(Compte(QStringLiteral("ETUDES")), etudes + acceptes);
    // No table went or came; those the import does not write are as they
    // were, and those it writes kept every row they had.
    QStringList apres = DataModule1->DBItm->Connection().tables();
    for (QString &name : apres)
        name = name.toUpper();
    apres.sort();
    // Fatal, because the loop below looks each table up in the snapshot by these names.
    ASSERT_EQ(apres, tables);
    for (const QString &t : tables) {
        SCOPED_TRACE(t.toStdString());
        const QStringList lignes = Lignes(t);
        // The counters moved past the identifiers drawn.
        if (t == QLatin1String("COUNTERS")) {
            // Their values are meant to change, so only the number of rows is compared.
            EXPECT_EQ(lignes.size(), avant.value(t).size());
            continue;
        }
        if (!ecrites.contains(t)) {
            EXPECT_EQ(lignes, avant.value(t));
            continue;
        }
        // New rows are allowed, so each old row is only looked for among the present ones. A row
        // that was altered counts as lost, since its former text is no longer found.
        const QSet<QString> maintenant(lignes.cbegin(), lignes.cend());
        for (const QString &l : avant.value(t))
            EXPECT_TRUE(maintenant.contains(l)) << Montre(l);
    }
}
