// What a statement may hold before anything is listed: amounts whose points
// group thousands and nothing else, credits up to the ceiling of a payment,
// days of the shown school year and its neighbours, lines a bank could have
// written, and the same names whatever encoding the file was saved in.

#include "core/PaymentReference.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/TextRoutines.h"
#include "fees/LecturesBancaires.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// A school year is named by its first calendar year. The dates accepted for it run from 01/08/2023
// to 31/07/2026, one school year to either side.
constexpr int kAnneeBornes = 2024; // the school year 2024-2025

// Writes one byte per character, as a bank's Windows-1252 file has it, where toUtf8() would write
// several bytes for an accented letter or the euro sign.
QByteArray BornesCp1252(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(Cp1252Code(c)));
    return bytes;
}

// Builds a line of `count` columns, empty except for the ones given: 9 columns give 8 semicolons.
// Each index must be below `count`. Values are joined as they are, so a semicolon inside one would
// shift the columns after it.
QString BornesChamps(int count, std::initializer_list<std::pair<int, QString>> filled)
{
    QStringList fields(count);
    for (const auto &[index, value] : filled)
        fields[index] = value;
    return fields.join(u';');
}

// One credit in a layout's columns, its data line being line `LigneBornes`.
QString BornesCredit(int type, const QString &date, const QString &montant, const QString &nom)
{
    const QString compte = QStringLiteral("BE00 4444 5555 6666");
    // The reference is built by the program's own function, so that a test meant to fail on a date
    // or an amount is not disturbed by a malformed communication.
    const QString comm = GetCommunicationStructuree(20000, 345);
    // The same credit goes into different columns depending on the layout. A change in a layout's
    // columns in the reader has to be matched here, or the tests below would fill the wrong
    // fields.
    switch (type) {
    case 0:
        return BornesChamps(16, {{2, QStringLiteral("BE00 1111 2222 3333")},
                                 {3, date},
                                 {4, compte},
                                 {5, nom},
                                 {8, comm},
                                 {10, montant},
                                 {15, QStringLiteral("REF. : 1")}});
    case 1:
        return BornesChamps(9, {{1, date}, {3, montant}, {6, compte}, {7, nom}, {8, comm}});
    case 2:
        // This layout has no separate columns for the payer: name, account and communication share
        // one quoted field, told apart by their labels.
        return BornesChamps(10, {{4, date},
                                 {6, montant},
                                 {9, QStringLiteral("\"De: ") + nom + QStringLiteral(" IBAN: ") + compte +
                                         QStringLiteral(" Communication: ") + comm + u'"'}});
    case 3:
        return BornesChamps(15, {{1, date}, {4, compte}, {5, nom}, {10, montant}, {14, comm}});
    case 4:
        return BornesChamps(10, {{1, date}, {3, montant}, {7, compte}, {8, nom}, {9, comm}});
    case 5:
        return BornesChamps(9, {{1, date}, {2, montant}, {5, compte}, {6, nom}, {8, comm}});
    default:
        // Serves layout 6, the last one; a type outside the range would end up here too.
        return BornesChamps(16, {{1, date}, {5, nom}, {6, compte}, {11, comm}, {15, montant}});
    }
}

// The lines before the data, then the data.
QStringList BornesEntete(int type)
{
    // The number of lines before the data depends on the layout: 14 for layout 0, 2 for layout 1,
    // 13 for layout 3 and 1 for the others. LigneBornes counts them, so the expected line numbers
    // follow any change made here.
    QStringList lines;
    if (type == 0) {
        for (int i = 1; i <= 13; ++i)
            lines << QStringLiteral("Extrait;page %1").arg(i);
        lines << QStringLiteral("Compte;Numéro d'extrait;Compte école");
    } else if (type == 1) {
        lines << QStringLiteral("Mouvements") << QStringLiteral("N°;Date");
    } else if (type == 3) {
        for (int i = 1; i <= 13; ++i)
            lines << QStringLiteral("Relevé;%1").arg(i);
    } else {
        lines << QStringLiteral("Compte;Date;Montant");
    }
    return lines;
}

int LigneBornes(int type)
{
    return int(BornesEntete(type).size()) + 1;
}

QString BornesTexte(int type, const QStringList &donnees)
{
    // Every line ends with CRLF, the last one included.
    return (BornesEntete(type) + donnees).join(CRLF) + CRLF;
}

TLectureBancaire BornesLit(int type, const QString &date, const QString &montant,
                           const QString &nom = QStringLiteral("Dupont Marie"))
{
    // Sends one credit through the whole reader as a Windows-1252 file, so a test that varies the
    // date or the amount keeps everything else valid.
    return LireMouvementsBancaires(
        type, BornesCp1252(BornesTexte(type, {BornesCredit(type, date, montant, nom)})), kAnneeBornes);
}

// "ok <amount in ten-thousandths>" or the errors, one a line.
std::string BornesResultat(const TLectureBancaire &l)
{
    // A refusal is looked at first, since its errors are the result. Then comes the count, so that
    // first() is not called on an empty list: a debit gives "mouvements: 0". An amount of 12,50
    // gives "ok 125000".
    if (l.Refuse())
        return l.Erreurs.join(u'\n').toStdString();
    if (l.Mouvements.size() != 1)
        return "mouvements: " + std::to_string(l.Mouvements.size());
    return "ok " + std::to_string(l.Mouvements.first().Montant.Raw());
}

// The end of the message for layouts where a point groups thousands. Layouts 0 and 3 accept no
// point and say only that the amount is unreadable.
const QString kPointMal =
    QStringLiteral("est illisible : un point n'y sépare que des groupes de trois chiffres avant la virgule "
                   "(1.234,56).");

} // namespace

TEST(LecturesBancairesBornes, PointsDesMontants)
{
    const QString plafond = FormatMontant00(MontantMaxMouvementBancaire());
    // The ceiling's text is part of the expected messages below, so it is checked by itself first.
    // A changed ceiling then fails here, and not in many cases at once.
    ASSERT_EQ(plafond, QStringLiteral("1000000,00 €"));
    // Each amount has two expected results. "1.234" is refused even where points group thousands,
    // because no comma follows and it could be read two ways. "1234.567,00" fails on its first
    // group of four digits. 1.000.000,00 is accepted and 1.000.000,01 is not, so the ceiling
    // itself is allowed.
    const struct
    {
        const char *montant;
        // Layouts 1, 2, 4, 5 and 6 ("." groups thousands), then 0 and 3 (no "." at all).
        QString avecPoints, sansPoints;
    } cases[] = {
        {"1.234,56", QStringLiteral("ok 12345600"), QStringLiteral("le montant « 1.234,56 » est illisible.")},
        {"12,50", QStringLiteral("ok 125000"), QStringLiteral("ok 125000")},
        {"12.50", QStringLiteral("le montant « 12.50 » ") + kPointMal,
         QStringLiteral("le montant « 12.50 » est illisible.")},
        {"12.00.00", QStringLiteral("le montant « 12.00.00 » ") + kPointMal,
         QStringLiteral("le montant « 12.00.00 » est illisible.")},
        {"1.23,00", QStringLiteral("le montant « 1.23,00 » ") + kPointMal,
         QStringLiteral("le montant « 1.23,00 » est illisible.")},
        {"1.234", QStringLiteral("le montant « 1.234 » ") + kPointMal,
         QStringLiteral("le montant « 1.234 » est illisible.")},
        {"1234.567,00", QStringLiteral("le montant « 1234.567,00 » ") + kPointMal,
         QStringLiteral("le montant « 1234.567,00 » est illisible.")},
        {"1,234.56", QStringLiteral("le montant « 1,234.56 » ") + kPointMal,
         QStringLiteral("le montant « 1,234.56 » est illisible.")},
        {".123,00", QStringLiteral("le montant « .123,00 » ") + kPointMal,
         QStringLiteral("le montant « .123,00 » est illisible.")},
        {"1.000.000,00", QStringLiteral("ok 10000000000"),
         QStringLiteral("le montant « 1.000.000,00 » est illisible.")},
        {"1000000,00", QStringLiteral("ok 10000000000"), QStringLiteral("ok 10000000000")},
        {"1.000.000,01",
         QStringLiteral("le montant « 1.000.000,01 » dépasse ") + plafond +
             QStringLiteral(", le plus qu'un paiement à l'école puisse compter."),
         QStringLiteral("le montant « 1.000.000,01 » est illisible.")},
        {"99999999999999,99",
         QStringLiteral("le montant « 99999999999999,99 » dépasse ") + plafond +
             QStringLiteral(", le plus qu'un paiement à l'école puisse compter."),
         QStringLiteral("le montant « 99999999999999,99 » dépasse ") + plafond +
             QStringLiteral(", le plus qu'un paiement à l'école puisse compter.")},
        // A debit is never listed, but a misplaced point still refuses it.
        {"-1.000,00", QStringLiteral("mouvements: 0"),
         QStringLiteral("le montant « -1.000,00 » est illisible.")},
        {"-10.00", QStringLiteral("le montant « -10.00 » ") + kPointMal,
         QStringLiteral("le montant « -10.00 » est illisible.")},
    };
    for (const auto &c : cases) {
        for (int type = 0; type < kNombreFormatsBancaires; ++type) {
            SCOPED_TRACE(std::string(c.montant) + " format " + std::to_string(type));
            // Layouts 0 and 3 take the strict result, the others the one with grouped thousands.
            const QString &attendu = type == 0 || type == 3 ? c.sansPoints : c.avecPoints;
            const std::string obtenu =
                BornesResultat(BornesLit(type, QStringLiteral("15/03/2025"), QString::fromLatin1(c.montant)));
            // Results starting with "ok" or "m" are compared as they stand. The rest are errors,
            // which begin with "le" and get the line number in front: in layout 1 "12.50" is
            // expected as "Ligne 3 : le montant « 12.50 » ...".
            EXPECT_EQ(
                obtenu,
                attendu.startsWith(QStringLiteral("ok")) || attendu.startsWith(u'm')
                    ? attendu.toStdString()
                    : QStringLiteral("Ligne %1 : %2").arg(LigneBornes(type)).arg(attendu).toStdString());
        }
    }
}

TEST(LecturesBancairesBornes, DatesDeLAnneeAfficheeEtDeSesVoisines)
{
    // The place for the date stays open and is filled per case with the text as written in the
    // file, so even the year 0025 must be quoted back unchanged.
    const QString horsPeriode =
        QStringLiteral("la date « %1 » est hors de l'année scolaire 2024-2025 et de ses voisines (du "
                       "01/08/2023 au 31/07/2026).");
    // The pairs 31/07/2023 and 01/08/2023, then 31/07/2026 and 01/08/2026, check both edges to the
    // day. The years 0025, 9999 and 1900 are real calendar dates, so they are refused for the
    // period and not for their form.
    const struct
    {
        const char *date;
        bool lue;
    } cases[] = {
        {"15/03/2025", true},  {"01/08/2023", true},  {"31/07/2026", true},  {"31/07/2023", false},
        {"01/08/2026", false}, {"15/03/0025", false}, {"31/12/9999", false}, {"01/01/1900", false},
    };
    for (const auto &c : cases) {
        const QString date = QString::fromLatin1(c.date);
        // Positions, the lenient and dashed readers, the short date.
        for (int type : {0, 1, 5}) {
            SCOPED_TRACE(std::string(c.date) + " format " + std::to_string(type));
            const TLectureBancaire l = BornesLit(type, date, QStringLiteral("10,00"));
            if (c.lue) {
                // The assertion guarantees one movement before its date is read. The date is then
                // compared with Qt's own reading, which would show a day and month swapped.
                ASSERT_EQ(BornesResultat(l), "ok 100000");
                EXPECT_EQ(l.Mouvements.first().DateVirement.ToDate(), QDate::fromString(date, u"dd/MM/yyyy"));
            } else {
                EXPECT_EQ(BornesResultat(l), QStringLiteral("Ligne %1 : %2")
                                                 .arg(LigneBornes(type))
                                                 .arg(horsPeriode.arg(date))
                                                 .toStdString());
            }
        }
    }
    // The period follows the year shown.
    const TLectureBancaire suivante = LireMouvementsBancaires(
        5,
        BornesCp1252(BornesTexte(
            5, {BornesCredit(5, QStringLiteral("15/03/2027"), QStringLiteral("1,00"), QStringLiteral("A"))})),
        2026);
    // For the year 2026 the period runs from 01/08/2025 to 31/07/2028, so 15/03/2027 is accepted.
    // It would be out of range for kAnneeBornes.
    EXPECT_EQ(BornesResultat(suivante), "ok 10000");
}

// A statement saved again in UTF-8, with or without a BOM, gives the names
// the bank wrote; layout 0's bank writes Windows-1252 only, so its UTF-8 copy
// is refused as corrupt.
TEST(LecturesBancairesBornes, EncodageDecideParFichier)
{
    // The euro sign and Œ have codes in Windows-1252 that Latin-1 does not give them, so a reader
    // that took the file for Latin-1 would fail here although the accented letters came out right.
    const QString nom = QStringLiteral("Lefèvre Zoé € Œ");
    for (int type = 0; type < kNombreFormatsBancaires; ++type) {
        SCOPED_TRACE(type);
        const QString texte = BornesTexte(
            type, {BornesCredit(type, QStringLiteral("15/03/2025"), QStringLiteral("5,00"), nom)});
        // The Windows-1252 copy is read first in every layout, layout 0 included. This shows that
        // a refusal of the UTF-8 copies below is due to the encoding and not to the line.
        const TLectureBancaire cp1252 = LireMouvementsBancaires(type, BornesCp1252(texte), kAnneeBornes);
        ASSERT_EQ(cp1252.Mouvements.size(), 1) << cp1252.Message().toStdString();
        EXPECT_EQ(cp1252.Mouvements.first().DonneurOrdre, nom);
        // The same text with and without the three bytes of the BOM. The mark must not end up in
        // the text or change the names.
        for (const QByteArray &utf8 :
             {texte.toUtf8(), QByteArray(QByteArray("\xEF\xBB\xBF") + texte.toUtf8())}) {
            const TLectureBancaire l = LireMouvementsBancaires(type, utf8, kAnneeBornes);
            if (type == 0) {
                EXPECT_EQ(l.Refus, TRefusLecture::Corrompu);
                EXPECT_TRUE(l.Mouvements.isEmpty());
                // A refused file has no movement, so the check of the name is skipped for layout
                // 0.
                continue;
            }
            ASSERT_EQ(l.Mouvements.size(), 1) << l.Message().toStdString();
            EXPECT_EQ(l.Mouvements.first().DonneurOrdre, nom);
        }
    }
    // Bytes that are not valid UTF-8 stay Windows-1252, one character each:
    // "Ã©" written in Windows-1252 is two characters, not an "é".
    const QString deux = QStringLiteral("LefÃ¨vre é");
    const TLectureBancaire l = LireMouvementsBancaires(
        5,
        BornesCp1252(
            BornesTexte(5, {BornesCredit(5, QStringLiteral("15/03/2025"), QStringLiteral("5,00"), deux)})),
        kAnneeBornes);
    ASSERT_EQ(l.Mouvements.size(), 1);
    EXPECT_EQ(l.Mouvements.first().DonneurOrdre, deux);
}

// A line far longer than any bank writes is refused, named, before its
// entities are decoded: a 2 MB line of entities answers at once.
TEST(LecturesBancairesBornes, LigneTropLongue)
{
    // Repeats a 14-character piece until the text reaches 2 MB. Decoding it would be costly, so
    // the length has to be checked before.
    QString communication;
    while (communication.size() < 2 * 1024 * 1024)
        communication += QStringLiteral("&amp;&lt;<br/>");
    // The line is built by hand because BornesCredit puts its own communication in column 8. Its
    // date and amount are valid, which leaves the length as the reason for the refusal.
    const QString longue = BornesChamps(9, {{1, QStringLiteral("15/03/2025")},
                                            {2, QStringLiteral("5,00")},
                                            {6, QStringLiteral("A")},
                                            {8, communication}});
    const QString bonne =
        BornesCredit(5, QStringLiteral("15/03/2025"), QStringLiteral("5,00"), QStringLiteral("B"));
    const QString refus =
        QStringLiteral("la ligne compte plus de 65536 caractères : ce n'est pas une ligne de "
                       "relevé bancaire.");
    const TLectureBancaire l =
        LireMouvementsBancaires(5, BornesCp1252(BornesTexte(5, {bonne, longue})), kAnneeBornes);
    EXPECT_EQ(l.Refus, TRefusLecture::LignesIllisibles);
    EXPECT_TRUE(l.Mouvements.isEmpty());
    EXPECT_EQ(l.Erreurs, QStringList{QStringLiteral("Ligne 3 : ") + refus});

    // At the cap the line is read.
    QString juste =
        BornesCredit(5, QStringLiteral("15/03/2025"), QStringLiteral("5,00"), QStringLiteral("C"));
    // The padding lengthens the last column, the communication, so the date, amount and name stay
    // readable. The line ends up exactly at the cap, which is still allowed.
    juste += QString(kLongueurMaxLigneBancaire - juste.size(), u'x');
    ASSERT_EQ(juste.size(), kLongueurMaxLigneBancaire);
    EXPECT_EQ(
        LireMouvementsBancaires(5, BornesCp1252(BornesTexte(5, {juste})), kAnneeBornes).Mouvements.size(), 1);
    // A header line counts as well: the file is refused whatever the line.
    EXPECT_EQ(LireMouvementsBancaires(
                  5, BornesCp1252(QString(kLongueurMaxLigneBancaire + 1, u'a') + CRLF + bonne), kAnneeBornes)
                  .Erreurs,
              QStringList{QStringLiteral("Ligne 1 : ") + refus});
}

// Lines mutated at random from valid ones, in every layout: a line listed
// always has a day of the period and an amount from 0 to the ceiling; a
// refusal lists nothing and says why.
TEST(LecturesBancairesBornes, LignesMuteesAuHasard)
{
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    QRandomGenerator random(125);
    // Characters that occur twice are drawn more often. They are the ones that matter to amounts,
    // dates and columns, while é and € take different bytes in the two encodings.
    const QString alphabet = QStringLiteral("0123456789..,,//--;;\"=&amp;é€ ");
    const TPeriodeBancaire periode = PeriodeBancaire(kAnneeBornes);
    const Currency plafond = MontantMaxMouvementBancaire();
    int listes = 0, refuses = 0;
    for (int round = 0; round < 3500; ++round) {
        // The layouts take turns: 3500 rounds over seven layouts give each of them 500.
        const int type = round % kNombreFormatsBancaires;
        QString ligne = BornesCredit(type, QStringLiteral("15/03/2025"), QStringLiteral("1.234,56"),
                                     QStringLiteral("Dupont"));
        const int mutations = 1 + random.bounded(4);
        for (int m = 0; m < mutations; ++m) {
            // bounded() needs a range above zero. At most four characters are removed from a much
            // longer line, so it cannot become empty.
            const int at = random.bounded(int(ligne.size()));
            const QChar c = alphabet[random.bounded(int(alphabet.size()))];
            switch (random.bounded(3)) {
            case 0:
                ligne[at] = c;
                break;
            case 1:
                ligne.insert(at, c);
                break;
            default:
                ligne.remove(at, 1);
            }
        }
        const QString texte = BornesTexte(type, {ligne});
        // Half of the files, on average, are written in UTF-8 and the rest in Windows-1252, so
        // mutations are met in both.
        const TLectureBancaire l = LireMouvementsBancaires(
            type, random.bounded(2) ? texte.toUtf8() : BornesCp1252(texte), kAnneeBornes);
        if (l.Refuse()) {
            ++refuses;
            // Even a single bad line must leave nothing listed, and the refusal must give at least
            // one reason.
            EXPECT_TRUE(l.Mouvements.isEmpty());
            EXPECT_FALSE(l.Erreurs.isEmpty());
        }
        // A file can be read without refusal and still list nothing, for example when a mutation
        // turns the credit into a debit. Such a round adds to neither counter, so the two need not
        // add up to 3500.
        for (const TMouvementLu &m : l.Mouvements) {
            ++listes;
            SCOPED_TRACE(ligne.toStdString());
            EXPECT_FALSE(m.DateVirement.IsZero());
            EXPECT_TRUE(periode.Contient(m.DateVirement));
            // Currency() is zero. A mutation may bring the amount down to 0, which is allowed, but
            // a negative amount must not be listed.
            EXPECT_GE(m.Montant, Currency());
            EXPECT_LE(m.Montant, plafond);
        }
    }
    // Both sides were met often.
    EXPECT_GT(listes, 500);
    EXPECT_GT(refuses, 500);
}
