// The seven bank statement layouts read from Windows-1252 bytes: which lines
// become movements and with what, which lines refuse the file, layout 0's
// header check, and the opening errors.

#include "fees/LecturesBancaires.h"
#include "core/PaymentReference.h"
#include "core/base/DateParsing.h"
#include "core/base/TextRoutines.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The statements below are of March 2025: the school year 2024-2025.
constexpr int kAnneeLue = 2024;

// Maps text to bytes one QChar at a time through Cp1252Code, so that an "é" in a literal reaches
// the reader as the single byte E9 and not as the two bytes of UTF-8. The layout 0 header test
// depends on that byte.
QByteArray VersCp1252(const QString &text)
{
    // One byte is added for each QChar, which leaves the field positions of the text unchanged in
    // the bytes.
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(Cp1252Code(c)));
    return bytes;
}

// A line of `count` fields, the given ones filled.
QString Champs(int count, std::initializer_list<std::pair<int, QString>> filled)
{
    // Unfilled fields stay empty and join writes count - 1 separators: Champs(9, ...) holds eight
    // ";" and none after the last field. Values go in as they are, without escaping, so a ";"
    // inside a quoted value adds a raw separator to the line, as the layout 1 cases need. An index
    // must be below count.
    QStringList fields(count);
    for (const auto &[index, value] : filled)
        fields[index] = value;
    return fields.join(u';');
}

// The "é" of the second field is what layout 0's header check looks for;
// EnteteDuFormat0SauveParUnTableur shows the refusal when it is missing or stands in another
// field. The columns match Ligne0: account of the school at 2, date at 3, amount at 10, details at
// 15.
const QString kEntete0 =
    QStringLiteral("Compte;Numéro d'extrait;Compte école;Date;Compte tiers;Nom tiers;Rue;"
                   "Localité;Communication;Devise;Montant;;;;;Détails");

// The lines a bank writes before its data, then the data lines.
QByteArray Fichier(int type, const QStringList &donnees, const QString &entete0 = kEntete0)
{
    // The number of lines written before the data fixes the line numbers expected in all the
    // tests: the first data line is 15 in layout 0, 3 in layout 1, 14 in layout 3 and 2 in the
    // others. Changing a header here shifts those expectations.
    QStringList lines;
    switch (type) {
    case 0:
        for (int i = 1; i <= 13; ++i)
            lines << QStringLiteral("Extrait de compte;page %1").arg(i);
        lines << entete0;
        break;
    case 1:
        lines << QStringLiteral("Mouvements du compte BE00 1111 2222 3333")
              << QStringLiteral("N°;Date;Valeur;Montant");
        break;
    case 3:
        for (int i = 1; i <= 12; ++i)
            lines << QStringLiteral("Relevé;%1").arg(i);
        lines << QStringLiteral("Compte;Date;Extrait;Tiers");
        break;
    default:
        lines << QStringLiteral("Compte;Date;Montant;Détails");
    }
    lines += donnees;
    // The last line is closed by CRLF too, so bytes appended to the result, as in OctetsAuHasard,
    // begin on a fresh line.
    return VersCp1252(lines.join(CRLF) + CRLF);
}

// Flattens a movement to one line in the field order of CasFormat::attendus. An empty field leaves
// two bars side by side, so a missing value shows in the comparison. The amount is written raw, in
// ten-thousandths: 125,50 gives 1255000.
QString Decrit(const TMouvementLu &m)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(m.Ligne)
        .arg(m.DonneurOrdre, m.DateVirement.ToDate().toString(QStringLiteral("dd/MM/yyyy")))
        .arg(m.Montant.Raw())
        .arg(m.Communication, m.NumCptDonneur, m.TransactionRef, m.NumCompte);
}

// Keeps the reader's order, so comparing the joined list also checks the order and the number of
// the movements.
QStringList Decrit(const TLectureBancaire &lecture)
{
    QStringList out;
    for (const TMouvementLu &m : lecture.Mouvements)
        out << Decrit(m);
    return out;
}

// The references are computed by the application's own routine, so no check digits are written by
// hand here. Two different ones let a case show which reference was read.
const QString kCommA = GetCommunicationStructuree(12, 345);
const QString kCommB = GetCommunicationStructuree(20000, 4321);
// In layout 2 details, a run of ten blanks stands between the labels in some lines and a single
// blank in others; the expected values are cut cleanly in both.
const QString kDixBlancs = QString(10, u' ');

// One file to read and what must come out of it. The data lines exclude the header, which Fichier
// adds, while the expected line numbers count the header and the skipped lines.
struct CasFormat
{
    const char *nom;
    int type;
    // Blank lines may be among them: they yield no movement and no error, but still count in the
    // numbering.
    QStringList donnees;
    QStringList
        attendus; // ligne|nom|date|montant en dix-millièmes|communication|compte|référence|compte école
};

// A layout 0 line. The school's account is given in lower case with blanks on purpose, to show
// that it is normalised, while the payer's account at 4 is expected back with its blanks. The
// movement's reference is taken from the details at 15.
QString Ligne0(const QString &date, const QString &montant, const QString &nom, const QString &details,
               const QString &communication = kCommA)
{
    return Champs(16, {{2, QStringLiteral("be00 1111 2222 3333")},
                       {3, date},
                       {4, QStringLiteral("BE00 4444 5555 6666")},
                       {5, nom},
                       {8, communication},
                       {10, montant},
                       {15, details}});
}

// A layout 2 line carries the payer, his account and the communication inside the details at 9,
// found by their labels. The school's account at 0 is filled, yet the expected movements leave
// that field empty.
QString Ligne2(const QString &date, const QString &montant, const QString &details)
{
    return Champs(10, {{0, QStringLiteral("BE00 1111 2222 3333")}, {4, date}, {6, montant}, {9, details}});
}

std::vector<CasFormat> CasDesFormats()
{
    // The normal form of the account written by Ligne0: upper case, no blanks. Layout 0 alone is
    // expected to fill this last field; the expected lines of the other layouts end with it empty.
    const QString ecole = QStringLiteral("BE00111122223333");
    return {
        {"format 0: colonnes, débit, payeur vide, zéro, blanc",
         0,
         {Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("125,50"), QStringLiteral("Dupont Marie "),
                 QStringLiteral("Virement REF. : 0001")),
          Ligne0(QStringLiteral("16/03/2025"), QStringLiteral("-20,00"), QStringLiteral("Débit"),
                 QStringLiteral("REF. : 0002")),
          QStringLiteral("   "),
          Ligne0(QStringLiteral("17/03/2025"), QStringLiteral("10,00"), QStringLiteral("  "),
                 QStringLiteral("REF. : 0003")),
          Ligne0(QStringLiteral("18/03/2025"), QStringLiteral("0"), QStringLiteral("Zéro Jean"),
                 QStringLiteral("REF. : 0004"))},
         {QStringLiteral("15|Dupont Marie |15/03/2025|1255000|%1|BE00 4444 5555 6666|REF. : 0001|%2")
              .arg(kCommA, ecole),
          QStringLiteral("19|Zéro Jean|18/03/2025|0|%1|BE00 4444 5555 6666|REF. : 0004|%2")
              .arg(kCommA, ecole)}},
        {"format 0: références répétées",
         0,
         {Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("1,00"), QStringLiteral("A"),
                 QStringLiteral("REF. : 7")),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("2,00"), QStringLiteral("B"),
                 QStringLiteral("REF. : 7")),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("3,00"), QStringLiteral("C"),
                 QStringLiteral("REF. : A1 REF. : B2")),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("4,00"), QStringLiteral("D"), QString()),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("5,00"), QStringLiteral("E"), QString()),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("6,00"), QStringLiteral("F"),
                 QStringLiteral("libre")),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("7,00"), QStringLiteral("G"),
                 QStringLiteral("libre"))},
         {QStringLiteral("15|A|15/03/2025|10000|%1|BE00 4444 5555 6666|REF. : 7|%2").arg(kCommA, ecole),
          QStringLiteral("17|C|15/03/2025|30000|%1|BE00 4444 5555 6666|REF. : B2|%2").arg(kCommA, ecole),
          QStringLiteral("18|D|15/03/2025|40000|%1|BE00 4444 5555 6666||%2").arg(kCommA, ecole),
          QStringLiteral("19|E|15/03/2025|50000|%1|BE00 4444 5555 6666||%2").arg(kCommA, ecole),
          QStringLiteral("20|F|15/03/2025|60000|%1|BE00 4444 5555 6666|libre|%2").arg(kCommA, ecole),
          QStringLiteral("21|G|15/03/2025|70000|%1|BE00 4444 5555 6666|libre|%2").arg(kCommA, ecole)}},
        {"format 1: milliers, dates à tirets et à barres, guillemets et entités",
         1,
         {Champs(9, {{1, QStringLiteral("15-03-25")},
                     {3, QStringLiteral("1.234,56")},
                     {6, QStringLiteral("BE00 4444 5555 6666")},
                     {7, QStringLiteral("\"Dupont; Marie &amp; Luc\"")},
                     {8, kCommA}}),
          Champs(9, {{1, QStringLiteral("16/03/2025")},
                     {3, QStringLiteral("15,00")},
                     {6, QStringLiteral("=\"BE00 7777 8888 9999\"")},
                     {7, QStringLiteral("Martin Paul")},
                     {8, QStringLiteral("\"merci; à bientôt<br/>&lt;Léa&gt;\"")}}),
          Champs(9, {{1, QStringLiteral("17-03-2025")},
                     {3, QStringLiteral("-1.000,00")},
                     {7, QStringLiteral("X")}}),
          QString(),
          Champs(9, {{1, QStringLiteral("18/3/25")}, {3, QStringLiteral("0,00")}, {7, QStringLiteral("Y")}})},
         {QStringLiteral("3|Dupont, Marie & Luc|15/03/2025|12345600|%1|BE00 4444 5555 6666||").arg(kCommA),
          QStringLiteral("4|Martin Paul|16/03/2025|150000|merci à bientôt <Léa>|BE00 7777 8888 9999||"),
          QStringLiteral("7|Y|18/03/2025|0||||")}},
        {"format 2: libellés des détails",
         2,
         {Ligne2(QStringLiteral("15-03-25"), QStringLiteral("1.250,00"),
                 QStringLiteral("\"De: Dupont Marie") + kDixBlancs +
                     QStringLiteral("IBAN: BE00 4444 5555 6666") + kDixBlancs +
                     QStringLiteral("Communication : ") + kCommA + u'"'),
          Ligne2(QStringLiteral("16.03.2025"), QStringLiteral("8,00"),
                 QStringLiteral("\"De: Martin Paul IBAN: BE00 7777 8888 9999 Info personnelle: ***") +
                     kCommB.mid(3, 14) + QStringLiteral("***\"")),
          Ligne2(QStringLiteral("17/03/2025"), QStringLiteral("9,00"),
                 QStringLiteral("\"De: Leroy Anne IBAN: BE00 1212 3434 5656 Communication: cantine mars\"")),
          Ligne2(QStringLiteral("18/03/2025"), QStringLiteral("10,00"),
                 QStringLiteral("\"De: Sans Libellé") + kDixBlancs +
                     QStringLiteral("IBAN: BE00 9898 7676 5454\"")),
          Ligne2(QStringLiteral("19/03/2025"), QStringLiteral("-10,00"), QStringLiteral("\"De: Débit\"")),
          Ligne2(QStringLiteral("20/03/2025"), QStringLiteral("11,00"),
                 QStringLiteral("Communication : ") + kCommA)},
         {QStringLiteral("2|Dupont Marie|15/03/2025|12500000|%1|BE00 4444 5555 6666||").arg(kCommA),
          QStringLiteral("3|Martin Paul|16/03/2025|80000|%1|BE00 7777 8888 9999||").arg(kCommB),
          QStringLiteral("4|Leroy Anne|17/03/2025|90000|cantine mars|BE00 1212 3434 5656||"),
          QStringLiteral("5|Sans Libellé|18/03/2025|100000||BE00 9898 7676 5454||"),
          QStringLiteral("7||20/03/2025|110000|%1|||").arg(kCommA)}},
        {"format 3: date courte, montant tel quel",
         3,
         {Champs(15, {{1, QStringLiteral("15/03/2025")},
                      {4, QStringLiteral("BE00 4444 5555 6666")},
                      {5, QStringLiteral("Dupont Marie")},
                      {10, QStringLiteral("45,5")},
                      {14, kCommA}}),
          Champs(
              15,
              {{1, QStringLiteral("16/03/2025")}, {5, QStringLiteral("Débit")}, {10, QStringLiteral("-3")}}),
          QStringLiteral(" \t ")},
         {QStringLiteral("14|Dupont Marie|15/03/2025|455000|%1|BE00 4444 5555 6666||").arg(kCommA)}},
        {"format 4: colonnes brutes, date à huit caractères",
         4,
         {Champs(10, {{1, QStringLiteral("15/03/25")},
                      {3, QStringLiteral("2.000,00")},
                      {7, QStringLiteral("BE00 4444 5555 6666")},
                      {8, QStringLiteral("Dupont Marie")},
                      {9, QStringLiteral("  ") + kCommA + QStringLiteral("  ")}}),
          Champs(10, {{1, QStringLiteral("16-03-2025")},
                      {3, QStringLiteral("7,25")},
                      {8, QStringLiteral("\"Martin\"")}}),
          QStringLiteral(";;;;;;;;;")},
         {QStringLiteral("2|Dupont Marie|15/03/2025|20000000|%1|BE00 4444 5555 6666||").arg(kCommA),
          QStringLiteral("3|\"Martin\"|16/03/2025|72500||||")}},
        {"format 5: première ligne d'en-tête",
         5,
         {Champs(9, {{1, QStringLiteral("15/03/2025")},
                     {2, QStringLiteral("1.000,00")},
                     {5, QStringLiteral("BE00 4444 5555 6666")},
                     {6, QStringLiteral("Dupont Marie")},
                     {8, kCommB}}),
          Champs(9, {{1, QStringLiteral("16/03/2025")}, {2, QStringLiteral("-5,00")}})},
         {QStringLiteral("2|Dupont Marie|15/03/2025|10000000|%1|BE00 4444 5555 6666||").arg(kCommB)}},
        {"format 6: payeur et compte requis",
         6,
         {Champs(16, {{1, QStringLiteral("15/03/2025")},
                      {5, QStringLiteral("Dupont Marie")},
                      {6, QStringLiteral("BE00 4444 5555 6666")},
                      {11, kCommA},
                      {15, QStringLiteral("12,00")}}),
          Champs(16, {{1, QStringLiteral("16/03/2025")},
                      {5, QStringLiteral("Sans Compte")},
                      {15, QStringLiteral("3,00")}}),
          Champs(16, {{1, QStringLiteral("17/03/2025")},
                      {6, QStringLiteral("BE00 1")},
                      {15, QStringLiteral("4,00")}})},
         {QStringLiteral("2|Dupont Marie|15/03/2025|120000|%1|BE00 4444 5555 6666||").arg(kCommA)}},
    };
}

} // namespace

// Reads each case through the in-memory entry point, so no file on disk is involved, and compares
// the whole result as text.
TEST(LecturesBancaires, LignesDeChaqueFormat)
{
    for (const CasFormat &c : CasDesFormats()) {
        SCOPED_TRACE(std::string(c.nom));
        const TLectureBancaire lecture =
            LireMouvementsBancaires(c.type, Fichier(c.type, c.donnees), kAnneeLue);
        // An ASSERT leaves the test at once: after a refusal here the remaining cases are not run.
        // The refusal's own message is printed to explain it.
        ASSERT_FALSE(lecture.Refuse()) << lecture.Message().toStdString();
        // One joined text per side makes a missing, extra or misplaced movement show as a line
        // difference; std::string lets the failure print readably.
        EXPECT_EQ(Decrit(lecture).join(u'\n').toStdString(), c.attendus.join(u'\n').toStdString());
        // The count is of the movements kept, not of the lines read: the first case has five data
        // lines and announces 2. The wording stays plural for a single one, "1 mouvements".
        EXPECT_EQ(lecture.Message(),
                  QStringLiteral("Le fichier compte %1 mouvements.").arg(c.attendus.size()));
    }
}

// Layout 1: the first quoted field after a separator keeps its ";" as ",",
// whatever quotes and separators the fields before it hold; the ";" of the
// later quoted fields go.
TEST(LecturesBancaires, Format1PremierChampEntreGuillemets)
{
    // The quote of this account follows "=" and not the separator, so the field does not count as
    // the first quoted one and leaves the payer's ";" to become ",".
    const QString compte = QStringLiteral("=\"BE68539007547034\"");
    // The cases move the first quoted field around. With the payer first, "Dupont; Jean" gives
    // "Dupont, Jean" and a later "merci; à bientôt" loses its ";". With a bare payer the
    // communication is first and keeps a comma. With a quoted date, the date is first, so the
    // payer comes out as "Dupont Jean".
    const struct
    {
        const char *nom;
        QString date, compte, payeur, communication;
        QString attendu; // payer|account|communication
    } cases[] = {
        {"compte entre guillemets avant le payeur", QStringLiteral("15/03/2025"), compte,
         QStringLiteral("\"Dupont; Jean\""), kCommA,
         QStringLiteral("Dupont, Jean|BE68539007547034|") + kCommA},
        {"compte nu", QStringLiteral("15/03/2025"), QStringLiteral("BE68539007547034"),
         QStringLiteral("\"Dupont; Jean\""), kCommA,
         QStringLiteral("Dupont, Jean|BE68539007547034|") + kCommA},
        {"communication entre guillemets après le payeur", QStringLiteral("15/03/2025"), compte,
         QStringLiteral("\"Dupont; Jean &amp; Marie\""), QStringLiteral("\"merci; à bientôt\""),
         QStringLiteral("Dupont, Jean & Marie|BE68539007547034|merci à bientôt")},
        {"payeur nu, communication premier champ entre guillemets", QStringLiteral("15/03/2025"), compte,
         QStringLiteral("Dupont Jean"), QStringLiteral("\"merci; à bientôt\""),
         QStringLiteral("Dupont Jean|BE68539007547034|merci, à bientôt")},
        {"date entre guillemets: le premier champ", QStringLiteral("\"15/03/2025\""), compte,
         QStringLiteral("\"Dupont; Jean\""), kCommA,
         QStringLiteral("Dupont Jean|BE68539007547034|") + kCommA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.nom));
        // A tenth, empty field: the communication too is closed by a separator.
        const QString ligne = Champs(
            10,
            {{1, c.date}, {3, QStringLiteral("20,00")}, {6, c.compte}, {7, c.payeur}, {8, c.communication}});
        // The closing separator matters: in CasDesFormats a line of nine fields, with a bare payer
        // and the communication last, expects "merci à bientôt" without the comma.
        const TLectureBancaire lecture = LireMouvementsBancaires(1, Fichier(1, {ligne}), kAnneeLue);
        ASSERT_FALSE(lecture.Refuse()) << lecture.Message().toStdString();
        // Must stop the test when the list is empty, because first() requires an element.
        ASSERT_EQ(lecture.Mouvements.size(), 1);
        const TMouvementLu &m = lecture.Mouvements.first();
        // The three fields that quoting can disturb are compared together, so that text slipping
        // from one column into the next is visible.
        EXPECT_EQ(QStringList({m.DonneurOrdre, m.NumCptDonneur, m.Communication}).join(u'|').toStdString(),
                  c.attendu.toStdString());
        // 20,00 in ten-thousandths. The amount sits between the date and the quoted fields, and
        // must be read the same in all the cases.
        EXPECT_EQ(m.Montant.Raw(), 200000);
        // Also covers the case whose date is in quotes: they must be gone before the date is read.
        EXPECT_EQ(m.DateVirement.ToDate(), QDate(2025, 3, 15));
    }
}

TEST(LecturesBancaires, UneLigneIllisibleRefuseLeFichier)
{
    const struct
    {
        int type;
        QStringList donnees;
        // The complete list, not a sample: an extra error fails the comparison as well.
        QStringList erreurs;
    } cases[] = {
        {1,
         {Champs(
              9,
              {{1, QStringLiteral("15/03/2025")}, {3, QStringLiteral("10,00")}, {7, QStringLiteral("Bon")}}),
          Champs(9,
                 {{1, QStringLiteral("31/02/2025")}, {3, QStringLiteral("10,00")}, {7, QStringLiteral("A")}}),
          Champs(9,
                 {{1, QStringLiteral("2025-03-15")}, {3, QStringLiteral("dix")}, {7, QStringLiteral("B")}})},
         {QStringLiteral("Ligne 4 : la date « 31/02/2025 » est illisible."),
          QStringLiteral("Ligne 5 : la date « 2025-03-15 » est illisible."),
          QStringLiteral("Ligne 5 : le montant « dix » est illisible.")}},
        // Layouts 0 and 3 carry no thousands separator.
        {3,
         {Champs(15, {{1, QStringLiteral("15/03/2025")}, {10, QStringLiteral("1.234,56")}})},
         {QStringLiteral("Ligne 14 : le montant « 1.234,56 » est illisible.")}},
        {0,
         {Ligne0(QStringLiteral("2025-03-15"), QStringLiteral("12,5"), QStringLiteral("A"), QString()),
          Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("12.50"), QStringLiteral("B"), QString())},
         {QStringLiteral("Ligne 15 : la date « 2025-03-15 » est illisible."),
          QStringLiteral("Ligne 16 : le montant « 12.50 » est illisible.")}},
        // A short line: its missing fields read as empty.
        {5, {QStringLiteral("x;15/03/2025")}, {QStringLiteral("Ligne 2 : le montant est absent.")}},
        {2,
         {Ligne2(QStringLiteral("2025-03-15"), QStringLiteral("5,00"), QStringLiteral("\"De: A\""))},
         {QStringLiteral("Ligne 2 : la date « 2025-03-15 » est illisible.")}},
        // A debit is refused too when unreadable: the file is read whole.
        {6,
         {Champs(16, {{1, QStringLiteral("16/03")}, {15, QStringLiteral("-1,00")}}),
          Champs(16, {{5, QStringLiteral("C")}, {6, QStringLiteral("BE00")}, {15, QStringLiteral("-1,00")}})},
         {QStringLiteral("Ligne 3 : la date est absente.")}},
        {4,
         {Champs(10, {{1, QStringLiteral("15/03/2025")}, {3, QStringLiteral("\"5,00\"")}})},
         {QStringLiteral("Ligne 2 : le montant « \"5,00\" » est illisible.")}},
    };
    for (const auto &c : cases) {
        // The layout number is enough to identify a case, because each layout appears once in the
        // table.
        SCOPED_TRACE(c.type);
        const TLectureBancaire lecture =
            LireMouvementsBancaires(c.type, Fichier(c.type, c.donnees), kAnneeLue);
        EXPECT_EQ(lecture.Refus, TRefusLecture::LignesIllisibles);
        // Guards against a partial import, where the lines read before the bad one would slip
        // through.
        EXPECT_TRUE(lecture.Mouvements.isEmpty());
        EXPECT_EQ(lecture.Erreurs.join(u'\n').toStdString(), c.erreurs.join(u'\n').toStdString());
        // The message must open with the refusal, a CRLF and the first error. What follows is not
        // compared here, since the full list is checked through Erreurs.
        EXPECT_TRUE(lecture.Message().startsWith(
            QStringLiteral("Le fichier est refusé, aucun mouvement n'est importé :") + CRLF +
            c.erreurs.first()));
    }
}

// A statement without movements is a valid reading with a count of 0, not a refusal. Blank data
// lines must not be taken for lines with an absent date and amount.
TEST(LecturesBancaires, EnteteSansDonnees)
{
    // Covers all the layouts, each with its own header. Layout 0 passes because Fichier gives it
    // the valid header. The short file further down is of layout 3: in layout 0 a file that ends
    // before its header is refused as corrupt.
    for (int type = 0; type < kNombreFormatsBancaires; ++type) {
        SCOPED_TRACE(type);
        const TLectureBancaire lecture =
            LireMouvementsBancaires(type, Fichier(type, {QString(), QStringLiteral("  ")}), kAnneeLue);
        EXPECT_FALSE(lecture.Refuse());
        EXPECT_EQ(lecture.Message(), QStringLiteral("Le fichier compte 0 mouvements."));
    }
    // A file shorter than its header lists nothing either.
    EXPECT_EQ(LireMouvementsBancaires(3, VersCp1252(QStringLiteral("Relevé;1\r\n")), kAnneeLue).Message(),
              QStringLiteral("Le fichier compte 0 mouvements."));
}

// Layout 0 is recognised as intact by the byte E9 in the second field of its header line. A valid
// file is read first, then variants that lack the byte there must all give the same refusal.
TEST(LecturesBancaires, EnteteDuFormat0SauveParUnTableur)
{
    const QStringList donnees = {
        Ligne0(QStringLiteral("15/03/2025"), QStringLiteral("1,00"), QStringLiteral("A"), QString())};
    const QByteArray cp1252 = Fichier(0, donnees);
    // Proves that the sample holds the byte before the refusals below are blamed on its absence.
    ASSERT_TRUE(cp1252.contains('\xE9'));
    // The control: the same data lines are accepted under the untouched header.
    EXPECT_EQ(LireMouvementsBancaires(0, cp1252, kAnneeLue).Mouvements.size(), 1);

    const QString corrompu = QStringLiteral(
        "Le fichier est corrompu.\r\nVeuillez télécharger de nouveau le fichier sans l'ouvrir avec Excel.");
    // The same lines saved again as UTF-8: "é" is no longer the byte E9.
    QStringList lines = QString::fromLatin1(cp1252).split(CRLF);
    // fromLatin1 turned the byte E9 back into "é", and toUtf8 now writes it as C3 A9. Lines and
    // columns are the same, so the encoding is the one difference from the accepted file.
    const QByteArray utf8 = lines.join(CRLF).toUtf8();
    const struct
    {
        const char *nom;
        QByteArray contenu;
    } refuses[] = {
        {"UTF-8", utf8},
        {"en-tête sans é", Fichier(0, donnees, QStringLiteral("Compte;Numero;Compte ecole;Date"))},
        {"é hors du deuxième champ", Fichier(0, donnees, QStringLiteral("Détails;Numero"))},
        {"trop court", VersCp1252(QStringLiteral("Extrait de compte\r\n"))},
        {"vide", QByteArray()},
    };
    for (const auto &c : refuses) {
        SCOPED_TRACE(std::string(c.nom));
        const TLectureBancaire lecture = LireMouvementsBancaires(0, c.contenu, kAnneeLue);
        // Corrompu and not LignesIllisibles: the refusal is about the file and not about some of
        // its lines.
        EXPECT_EQ(lecture.Refus, TRefusLecture::Corrompu);
        EXPECT_TRUE(lecture.Mouvements.isEmpty());
        EXPECT_EQ(lecture.Message(), corrompu);
    }
}

// Goes from the outermost refusal inwards: unknown layout, file that cannot be opened, file held
// by another application. The file is read with success before and after the lock, so the lock
// alone explains the refusal.
TEST(LecturesBancaires, FormatsHorsPlageEtOuverture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A path inside the fresh directory that is not created by the test, so opening it must fail.
    const QString absent = dir.filePath(QStringLiteral("absent.csv"));
    // The layouts run from 0 to 6: -1 and 7 are the nearest values outside, 99 one far away.
    for (int type : {-1, 7, 99}) {
        SCOPED_TRACE(type);
        const TLectureBancaire lecture = LireFichierBancaire(type, absent, kAnneeLue);
        // The file is not even looked for.
        EXPECT_EQ(lecture.Refus, TRefusLecture::FormatInconnu);
        EXPECT_TRUE(lecture.Mouvements.isEmpty());
        // The in-memory reader refuses the number by itself, so the check does not depend on going
        // through a file.
        EXPECT_EQ(LireMouvementsBancaires(type, Fichier(5, {}), kAnneeLue).Refus,
                  TRefusLecture::FormatInconnu);
    }

    // The same absent path with a known layout now reaches the opening and fails there, which
    // shows that the layout is checked first.
    const TLectureBancaire manquant = LireFichierBancaire(5, absent, kAnneeLue);
    EXPECT_EQ(manquant.Refus, TRefusLecture::Ouverture);
    EXPECT_TRUE(manquant.Message().startsWith(QStringLiteral(
        "Une erreur s'est produite pendant l'ouverture du fichier.\r\nLe code d'erreur est :")));
    // The fixed text takes 81 characters, so passing 90 requires a reason of some length after it.
    EXPECT_GT(manquant.Message().size(), 90); // the system's reason follows
    // A directory exists but is no readable file: it must end in the same refusal as an absent
    // path.
    EXPECT_EQ(LireFichierBancaire(5, dir.path(), kAnneeLue).Refus, TRefusLecture::Ouverture);

    const QString chemin = dir.filePath(QStringLiteral("extrait.csv"));
    {
        // The block ends the life of the QFile, which flushes and closes it before the reader
        // opens the same path.
        QFile file(chemin);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Fichier(5, {Champs(9, {{1, QStringLiteral("15/03/2025")}, {2, QStringLiteral("3,00")}})}));
    }
    EXPECT_EQ(LireFichierBancaire(5, chemin, kAnneeLue).Mouvements.size(), 1);

    // Another application holding the file: its own open file takes the lock.
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, not to the process. The reader opens the
    // file anew and so meets the conflict even from this same process, which lets the test play
    // the other application.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const TLectureBancaire ouvert = LireFichierBancaire(5, chemin, kAnneeLue);
    ::close(fd);
    // Distinct from Ouverture: the file can be opened, but the lock on it is taken, and the user
    // gets advice of his own for that.
    EXPECT_EQ(ouvert.Refus, TRefusLecture::FichierOuvert);
    EXPECT_TRUE(ouvert.Mouvements.isEmpty());
    EXPECT_EQ(ouvert.Message(),
              QStringLiteral("Le fichier de mouvement est déjà ouvert dans une autre application.\r\n"
                             "Veuillez fermer cette application et recommencer le transfert."));
    // Closing the descriptor dropped the lock, and the same file must be readable again at once.
    EXPECT_EQ(LireFichierBancaire(5, chemin, kAnneeLue).Mouvements.size(), 1);
}

// The strict amount reader: a comma for the decimals, at most four of them, blanks tolerated at
// the ends but not inside. "1.234,56" is refused here although files of layouts 1, 2, 4 and 5 may
// carry such amounts.
TEST(LecturesBancaires, MontantsALaBelge)
{
    const struct
    {
        const char *texte;
        bool lu;
        // In ten-thousandths: "12,5" gives 125000 and "1234,5678" uses all four decimals,
        // 12345678. A fifth decimal, as in "12,34567", is refused rather than rounded. Unused when
        // lu is false.
        qint64 raw;
    } cases[] = {
        {"12,5", true, 125000},        {" 0 ", true, 0},       {"-3,25", true, -32500},
        {"1234,5678", true, 12345678}, {"12.50", false, 0},    {"1.234,56", false, 0},
        {"1 234,56", false, 0},        {"12,34567", false, 0}, {"", false, 0},
        {"12,5 EUR", false, 0},        {"1e3", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texte);
        // Starts from a value that no case expects, so a reader that returned true without writing
        // the amount would fail.
        Currency montant = Currency::FromInt(99);
        EXPECT_EQ(LireMontantBelge(QString::fromUtf8(c.texte), montant), c.lu);
        // After a refusal the content of montant is left unchecked: callers should go by the
        // returned bool.
        if (c.lu)
            EXPECT_EQ(montant.Raw(), c.raw);
    }
}

// Whatever the bytes, a reader lists credits only or refuses with reasons.
TEST(LecturesBancaires, OctetsAuHasard)
{
    // The fixed seed gives the same bytes in each run, so a failing round can be replayed.
    QRandomGenerator random(20251216);
    // Weighted towards separators, quotes, digits, line ends and the letters of the labels and
    // entities, because uniformly random bytes would seldom form fields at all.
    const QByteArray alphabet =
        QByteArrayLiteral(";;;;\"\"=&-/.,0123456789 \r\n\xE9\x80REF. :De: IBAN: amp;quot;br/>");
    for (int round = 0; round < 400; ++round) {
        // The rounds take the layouts in turn: 400 rounds over seven layouts give each of them at
        // least 57.
        const int type = round % kNombreFormatsBancaires;
        // The valid header comes first so that layout 0 gets past its header check and the random
        // bytes are read as data lines.
        QByteArray bytes = Fichier(type, {});
        const int size = random.bounded(400);
        // About one byte in four is drawn from all 256 values, the others from the alphabet. A
        // size of 0 is possible and leaves the bare header.
        for (int i = 0; i < size; ++i)
            bytes.append(random.bounded(4) == 0 ? char(random.bounded(256))
                                                : alphabet[random.bounded(int(alphabet.size()))]);
        const TLectureBancaire lecture = LireMouvementsBancaires(type, bytes, kAnneeLue);
        if (lecture.Refuse()) {
            EXPECT_TRUE(lecture.Mouvements.isEmpty());
            // A refusal must name at least one line error, otherwise the user would be told
            // nothing he can act on.
            EXPECT_FALSE(lecture.Erreurs.isEmpty());
        }
        for (const TMouvementLu &m : lecture.Mouvements) {
            // Currency() is zero, and zero is allowed: debits are excluded, not empty amounts.
            // After a refusal the list is empty and this loop checks nothing.
            EXPECT_GE(m.Montant, Currency());
            // A date that could not be read must refuse the file, not come out as a zero date.
            EXPECT_FALSE(m.DateVirement.IsZero());
        }
    }
}
