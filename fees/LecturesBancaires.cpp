/*
 * Reads bank statement files in several semicolon-separated layouts and turns their lines into
 * movements, or refuses the file with messages for the user. LireFichierBancaire loads the bytes
 * and LireMouvementsBancaires does the rest: it picks the encoding, splits the lines, cuts them
 * into cells, maps these to a TLigneBancaire through the layout table, then checks date and
 * amount. The layout number indexes that table and also selects a few special cases in the code.
 * Reading is all or nothing: one unreadable line leaves the result without movements, while lines
 * that are no usable payment are skipped silently.
 */
#include "fees/LecturesBancaires.h"

#include "core/base/DateParsing.h"
#include "core/base/FileRoutines.h"
#include "core/base/MarkupRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"

#include "core/base/CurrencyFormat.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace {
// How a layout's date text is read by LitDate: by fixed character positions, by a dashed or
// lenient parser, or by the short date conversion.
enum class TLectureDate { Positions, TiretOuSouple, DateCourte };

// One row of the layout table. Column indexes count from 0 in the split line.
struct TFormatBancaire
{
    int lignesAvantDonnees; // skipped lines and the header
    bool nettoyage;
    TLectureDate date;
    bool pointsRetires; // "." taken as a thousands separator
    // Columns of date, amount, payer name, payer account, communication;
    // -1 for the layouts whose reader builds the cells itself.
    int colDate, colMontant, colNom, colCompte, colCommunication;
};

const TFormatBancaire kFormatsBancaires[kNombreFormatsBancaires] = {
    {14, true, TLectureDate::Positions, false, 3, 10, 5, 4, 8},
    {2, true, TLectureDate::TiretOuSouple, true, 1, 3, 7, 6, 8},
    {1, false, TLectureDate::TiretOuSouple, true, -1, -1, -1, -1, -1},
    {13, true, TLectureDate::DateCourte, false, 1, 10, 5, 4, 14},
    {1, false, TLectureDate::TiretOuSouple, true, 1, 3, 8, 7, 9},
    {1, true, TLectureDate::DateCourte, true, 1, 2, 6, 5, 8},
    {1, true, TLectureDate::DateCourte, true, 1, 15, 5, 6, 11},
};

// Layout 0's header: its second field holds an "é" unless a spreadsheet
// saved the file again in another encoding.
constexpr int kLigneEnteteFormat0 = 13;
const QString kMarqueReference = QStringLiteral("REF. :");
// The run of blanks that closes a value in layout 2's details field.
const QString kDixBlancs = QString(10, u' ');

const QString kMessageFichierOuvert =
    QStringLiteral("Le fichier de mouvement est déjà ouvert dans une autre application.\r\n"
                   "Veuillez fermer cette application et recommencer le transfert.");
const QString kMessageOuverture =
    QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier.\r\nLe code d'erreur est :");
const QString kMessageCorrompu = QStringLiteral(
    "Le fichier est corrompu.\r\nVeuillez télécharger de nouveau le fichier sans l'ouvrir avec Excel.");

// One data line once split: the cells the parse reads.
struct TLigneBancaire
{
    int numero = 0;
    QString nom, date, montant, communication, compte, compteEcole, details;
    QString dateBrute; // as the file writes it, for the messages
};

// The cast to unsigned matters: where char is signed, byte 0xE9 would otherwise reach the table as
// a negative number. One byte gives one character, so the preset size is exact.
QString DecodeCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = Cp1252Char(static_cast<unsigned char>(bytes[i]));
    return text;
}

// A statement saved again by a text editor or a spreadsheet comes back in
// UTF-8: read as Windows-1252 its names would change ("LefÃ¨vre") and the
// duplicate test would miss the lines stored before. Windows-1252 text with
// accents is almost never valid UTF-8 (an "é" alone is an invalid byte).
bool EstUtf8(const QByteArray &bytes, QString &text)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // Looks for a byte above 0x7F, a byte order mark counting as one. Plain ASCII reads the same
    // in both encodings, so it is reported as not UTF-8 and layout 0 does not refuse it on that
    // ground.
    bool haut = bom;
    for (qsizetype i = 0; i < bytes.size() && !haut; ++i)
        haut = static_cast<unsigned char>(bytes[i]) > 0x7F;
    if (!haut)
        return false;
    // Stateless makes a sequence cut off at the end of the data an error too. The mark's three
    // bytes are skipped by hand, and hasError means something only after the conversion to QString
    // has run.
    QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = decodeur(bom ? bytes.mid(3) : bytes);
    if (decodeur.hasError())
        return false;
    text = std::move(t);
    return true;
}

// CR LF, LF and a lone CR all end a line; a last line without its end counts.
QStringList LignesDuFichier(const QString &text)
{
    // Blank lines are kept as empty entries, so index plus one remains the line number in the
    // file. "a\r\n\r\nb" gives "a", "" and "b".
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QStringList DecoupeLigne(const QString &line)
{
    QStringList cells;
    SplitToList(line, u';', cells);
    return cells;
}

// The splitter gives an empty field as CR LF; a missing field reads as empty.
QString Cellule(const QStringList &cells, int index)
{
    if (index < 0 || index >= cells.size() || cells[index] == CRLF)
        return QString();
    return cells[index];
}

QStringList CellulesNettoyees(const QString &line)
{
    // The order counts. Entities end in a semicolon and must be decoded before the split, and
    // semicolons inside quotes can be recognised only while the quotes are there. A cell written
    // ="123" ends up as 123, and "Dupont; Jean" stays one cell.
    QString s = RemoveSemicolonsInQuotes(DecodeXmlEntitiesCsvLine(line));
    s.remove(u'"');
    s.remove(u'=');
    return DecoupeLigne(s);
}

bool CellulesVides(const QStringList &cells)
{
    for (const QString &cell : cells)
        if (!TrimBlanks(cell).isEmpty())
            return false;
    return true;
}

// "jj/mm/aaaa" from the 10- and 8-character dates of layouts 2 and 4.
QString NormaliseDateCourte(const QString &text)
{
    // Works by position and ignores what the separators are: "03-09-2025" and "03.09.25" both give
    // "03/09/2025". Two-digit years are taken as 20xx; a text of another length goes on unchanged
    // for LitDate to judge.
    if (text.size() == 10)
        return text.mid(0, 2) + u'/' + text.mid(3, 2) + u'/' + text.mid(6, 4);
    if (text.size() == 8)
        return text.mid(0, 2) + u'/' + text.mid(3, 2) + QStringLiteral("/20") + text.mid(6, 2);
    return text;
}

// The text after the label at `start` up to the first run of ten blanks, else
// up to `end`.
QString JusquAuxBlancs(const QString &text, qsizetype start, qsizetype labelSize, qsizetype end)
{
    // A label followed at once by ten blanks, or by the end limit, gives an empty text.
    const qsizetype from = start + labelSize;
    qsizetype stop = text.indexOf(kDixBlancs, from);
    if (stop < 0 || stop > end)
        stop = end;
    return stop > from ? TrimBlanks(text.mid(from, stop - from)) : QString();
}

// Layout 2 keeps payer, account and communication in one details field.
void LitDetailsFormat2(const QString &field, TLigneBancaire &row)
{
    // Layout 2 skips the general cleaning, so a closing quote may still be there.
    QString body = field;
    if (body.endsWith(u'"'))
        body.chop(1);
    qsizetype labelPos = -1, labelSize = 0;
    // The labels are tried in this order and the first one found wins, even if a later one stands
    // further left in the text.
    for (const QString &label : {QStringLiteral("Communication : "), QStringLiteral("Info personnelle: "),
                                 QStringLiteral("Communication: ")}) {
        labelPos = body.indexOf(label);
        if (labelPos >= 0) {
            labelSize = label.size();
            break;
        }
    }
    const QString de = QStringLiteral("De: "), iban = QStringLiteral("IBAN: ");
    const qsizetype dePos = body.indexOf(de);
    const qsizetype ibanPos = body.indexOf(iban);
    // The nearest of the two other labels after the given position, else the end of the field.
    // With "De: " at 0, "IBAN: " at 40 and the communication at 90, the name stops at 40 at the
    // latest. An absent label is -1 and is passed over.
    const auto nextLabel = [&](qsizetype after) -> qsizetype {
        qsizetype end = body.size();
        for (qsizetype p : {ibanPos, labelPos})
            if (p > after && p < end)
                end = p;
        return end;
    };
    if (dePos >= 0)
        row.nom = JusquAuxBlancs(body, dePos, de.size(), nextLabel(dePos));
    if (ibanPos >= 0)
        row.compte = JusquAuxBlancs(body, ibanPos, iban.size(), labelPos > ibanPos ? labelPos : body.size());
    // The communication runs to the end of the field. Asterisk marks become plus signs:
    // "***123/4567/89012***" is stored as "+++123/4567/89012+++".
    if (labelPos >= 0)
        row.communication = ReplaceAll(TrimBlanks(body.mid(labelPos + labelSize)), QStringLiteral("***"),
                                       QStringLiteral("+++"));
}

TLigneBancaire LigneDuFormat(int typeBank, const TFormatBancaire &format, const QStringList &cells)
{
    TLigneBancaire row;
    // Returns before the table's columns are used, since they are -1 for this layout and would
    // read as empty cells.
    if (typeBank == 2) {
        row.dateBrute = Cellule(cells, 4);
        row.date = NormaliseDateCourte(row.dateBrute);
        row.montant = Cellule(cells, 6);
        LitDetailsFormat2(Cellule(cells, 9), row);
        return row;
    }
    row.dateBrute = Cellule(cells, format.colDate);
    row.date = row.dateBrute;
    if (typeBank == 4)
        row.date = NormaliseDateCourte(row.date);
    row.montant = Cellule(cells, format.colMontant);
    row.nom = Cellule(cells, format.colNom);
    row.compte = Cellule(cells, format.colCompte);
    row.communication = Cellule(cells, format.colCommunication);
    if (typeBank == 0) {
        // Just this layout supplies the school's own account and the details that hold the
        // transfer reference. Case and spaces are levelled, so "be68 5390" becomes "BE685390".
        row.compteEcole = Cellule(cells, 2).toUpper().remove(u' ');
        row.details = Cellule(cells, 15);
    }
    return row;
}

bool LitDate(TLectureDate kind, const QString &text, TDateTime &date)
{
    switch (kind) {
    // Day, month and year sit at positions 0, 3 and 6; the separators and whatever follows the
    // year are not looked at. TryEncodeDate turns down impossible dates such as 31/02.
    case TLectureDate::Positions: {
        int day = 0, month = 0, year = 0;
        return TryStrToInt(text.mid(0, 2), day) && TryStrToInt(text.mid(3, 2), month) &&
               TryStrToInt(text.mid(6, 4), year) && TryEncodeDate(year, month, day, date);
    }
    case TLectureDate::TiretOuSouple: {
        date = text.contains(u'-') ? ParseDateDashed(text) : ParseDateLenient(text);
        // These readers give a year under 100 its century; one written with
        // more digits is the year written: "0025" is no 2025.
        const QString annee = TrimBlanks(text.mid(qMax(text.lastIndexOf(u'/'), text.lastIndexOf(u'-')) + 1));
        int ecrite = 0;
        const QDate lue = date.ToDate();
        // For "03/09/0025" read as 2025, the written year 25 differs, so the date is made again in
        // year 25 and the period check then refuses it. If that date can't be made, it becomes
        // zero, which counts as unreadable.
        if (!date.IsZero() && annee.size() > 2 && TryStrToInt(annee, ecrite) && ecrite != lue.year() &&
            !TryEncodeDate(ecrite, lue.month(), lue.day(), date))
            date = TDateTime();
        break;
    }
    case TLectureDate::DateCourte:
        date = StrToDateDefault(text, TDateTime());
        break;
    }
    // For the two text parsers a zero date is the sign of failure.
    return !date.IsZero();
}

// From the second "REF. :" on (the first when alone), the marker included;
// the whole cell without one.
QString ReferenceTransaction(const QString &details)
{
    // "REF. : A REF. : B" gives "REF. : B". Without a marker the details come back whole, which is
    // why the caller looks for the marker again before it treats the text as a reference.
    const qsizetype first = details.indexOf(kMarqueReference);
    if (first < 0)
        return details;
    // Two markers or more: the text from the second one.
    const qsizetype second = details.indexOf(kMarqueReference, first + 1);
    return details.mid(second >= 0 ? second : first);
}

QString ErreurLigne(int line, const QString &what)
{
    // The message goes in last, so a percent sign in a quoted cell is not taken for a place
    // marker.
    return QStringLiteral("Ligne %1 : %2").arg(line).arg(what);
}

// Compares with 0 to 9 because QChar's own digit test also accepts digits of other scripts. An
// empty text is refused, which catches "1..234,00".
bool ChiffresAscii(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

// "1.234.567,89": the points only between groups of three digits, before a
// decimal comma; the text without them, or an empty text.
QString SansPointsDeMilliers(const QString &texte)
{
    // A text without a point passes through unchecked; LireMontantBelge judges it.
    if (!texte.contains(u'.'))
        return texte;
    const qsizetype virgule = texte.indexOf(u',');
    if (virgule < 0 || texte.indexOf(u'.', virgule) >= 0)
        return QString();
    // The sign is set aside for the group check but stays in the result: "-1.234,50" gives
    // "-1234,50".
    QStringView entier = QStringView(texte).left(virgule);
    if (entier.startsWith(u'-') || entier.startsWith(u'+'))
        entier = entier.mid(1);
    const QList<QStringView> groupes = entier.split(u'.');
    for (qsizetype i = 0; i < groupes.size(); ++i) {
        // The first group may have one to three digits, later ones exactly three. "12.34,50" and
        // "1234.567,00" are therefore refused.
        const qsizetype n = groupes[i].size();
        if (!ChiffresAscii(groupes[i]) || n > 3 || (i > 0 && n != 3))
            return QString();
    }
    return QString(texte).remove(u'.');
}
} // namespace

Currency MontantMaxMouvementBancaire()
{
    return Currency::FromInt(1000000);
}

// Covers the school year and its neighbours: 2025 gives 1 August 2024 to 31 July 2027. The end is
// moved to the end of that day so that a time on the last day still falls inside.
TPeriodeBancaire PeriodeBancaire(int anneeScolaire)
{
    return {TDateTime::EncodeDate(anneeScolaire - 1, 8, 1),
            EndOfTheDay(TDateTime::EncodeDate(anneeScolaire + 2, 7, 31))};
}

bool LireMontantBelge(const QString &texte, Currency &montant)
{
    const QString t = TrimBlanks(texte);
    // A point is refused outright, as "1.250" could mean two different amounts. Layouts that group
    // thousands with points go through LireMontantBelgeMilliers first.
    if (t.isEmpty() || t.contains(u'.'))
        return false;
    bool ok = false;
    // montant is overwritten even when the conversion fails, so callers must test the result
    // before using it.
    montant = Currency::FromString(t, &ok);
    return ok;
}

bool LireMontantBelgeMilliers(const QString &texte, Currency &montant)
{
    const QString t = SansPointsDeMilliers(TrimBlanks(texte));
    // An empty text stands both for an empty cell and for badly placed points; both fail here.
    return !t.isEmpty() && LireMontantBelge(t, montant);
}

QString TLectureBancaire::Message() const
{
    switch (Refus) {
    case TRefusLecture::Aucun:
        return QStringLiteral("Le fichier compte %1 mouvements.").arg(Mouvements.size());
    case TRefusLecture::LignesIllisibles:
        return QStringLiteral("Le fichier est refusé, aucun mouvement n'est importé :") + CRLF +
               Erreurs.join(CRLF);
    // The other refusals record a single message. value(0) gives an empty text should the list be
    // empty.
    default:
        return Erreurs.value(0);
    }
}

TLectureBancaire LireMouvementsBancaires(int typeBank, const QByteArray &contenu, int anneeScolaire)
{
    TLectureBancaire result;
    if (typeBank < 0 || typeBank >= kNombreFormatsBancaires) {
        result.Refus = TRefusLecture::FormatInconnu;
        result.Erreurs.append(
            QStringLiteral("Le type de banque %1 n'existe pas : choisissez la banque dans les "
                           "paramètres.")
                .arg(typeBank));
        return result;
    }
    const TFormatBancaire &format = kFormatsBancaires[typeBank];
    QString texte;
    const bool utf8 = EstUtf8(contenu, texte);
    // Layout 0's bank writes Windows-1252 only: a UTF-8 copy went through a
    // spreadsheet, whatever its header says.
    if (typeBank == 0 && utf8) {
        result.Refus = TRefusLecture::Corrompu;
        result.Erreurs.append(kMessageCorrompu);
        return result;
    }
    const QStringList lines = LignesDuFichier(utf8 ? texte : DecodeCp1252(contenu));
    texte.clear();

    // A file too short to have this line yields an empty cell and is refused in the same way.
    if (typeBank == 0 && !Cellule(DecoupeLigne(lines.value(kLigneEnteteFormat0)), 1).contains(u'é')) {
        result.Refus = TRefusLecture::Corrompu;
        result.Erreurs.append(kMessageCorrompu);
        return result;
    }
    // Looks at the header lines too, and reports the overlong ones together before a single cell
    // is split. A line of exactly the maximum length passes.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].size() > kLongueurMaxLigneBancaire)
            result.Erreurs.append(ErreurLigne(
                int(i + 1), QStringLiteral("la ligne compte plus de %1 caractères : ce n'est pas une ligne "
                                           "de relevé bancaire.")
                                .arg(kLongueurMaxLigneBancaire)));
    if (!result.Erreurs.isEmpty()) {
        result.Refus = TRefusLecture::LignesIllisibles;
        return result;
    }

    const TPeriodeBancaire periode = PeriodeBancaire(anneeScolaire);
    const Currency plafond = MontantMaxMouvementBancaire();
    QSet<QString> references;
    // A file that ends before its first data line gives a result without movements and without a
    // refusal.
    for (qsizetype i = format.lignesAvantDonnees; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (TrimBlanks(line).isEmpty())
            continue;
        const QStringList cells = format.nettoyage ? CellulesNettoyees(line) : DecoupeLigne(line);
        // A line of bare separators carries no movement.
        if (CellulesVides(cells))
            continue;
        TLigneBancaire row = LigneDuFormat(typeBank, format, cells);
        row.numero = int(i + 1);

        TDateTime date;
        Currency amount;
        const QString dateEcrite = TrimBlanks(row.dateBrute);
        const QString montantEcrit = TrimBlanks(row.montant);
        // Date and amount are both read before anything is reported, so a line with two faults
        // gives two messages. The messages quote the cell as the file writes it, not the
        // normalised date.
        bool dateLue = LitDate(format.date, row.date, date);
        bool montantLu = format.pointsRetires ? LireMontantBelgeMilliers(row.montant, amount)
                                              : LireMontantBelge(row.montant, amount);
        if (!dateLue)
            result.Erreurs.append(ErreurLigne(
                row.numero, dateEcrite.isEmpty()
                                ? QStringLiteral("la date est absente.")
                                : QStringLiteral("la date « %1 » est illisible.").arg(dateEcrite)));
        else if (!periode.Contient(date)) {
            dateLue = false;
            result.Erreurs.append(ErreurLigne(
                row.numero,
                QStringLiteral("la date « %1 » est hors de l'année scolaire %2-%3 et de ses "
                               "voisines (du %4 au %5).")
                    .arg(dateEcrite, QString::number(anneeScolaire), QString::number(anneeScolaire + 1),
                         periode.Debut.ToDate().toString(QStringLiteral("dd/MM/yyyy")),
                         periode.Fin.ToDate().toString(QStringLiteral("dd/MM/yyyy")))));
        }
        if (!montantLu) {
            QString pourquoi;
            if (montantEcrit.isEmpty())
                pourquoi = QStringLiteral("le montant est absent.");
            else if (format.pointsRetires && montantEcrit.contains(u'.'))
                pourquoi = QStringLiteral("le montant « %1 » est illisible : un point n'y sépare que des "
                                          "groupes de trois chiffres avant la virgule (1.234,56).")
                               .arg(montantEcrit);
            else
                pourquoi = QStringLiteral("le montant « %1 » est illisible.").arg(montantEcrit);
            result.Erreurs.append(ErreurLigne(row.numero, pourquoi));
        } else if (amount > plafond) {
            montantLu = false;
            result.Erreurs.append(ErreurLigne(
                row.numero, QStringLiteral("le montant « %1 » dépasse %2, le plus qu'un paiement à l'école "
                                           "puisse compter.")
                                .arg(montantEcrit, FormatMontant00(plafond))));
        }
        // Faulty lines have had their message by now. Negative amounts are dropped without one,
        // but only after the checks above, so an outgoing movement with a bad date still refuses
        // the file. Zero is kept.
        if (!dateLue || !montantLu || amount < Currency())
            continue;

        TMouvementLu mouvement;
        mouvement.DonneurOrdre = row.nom;
        mouvement.DateVirement = date;
        mouvement.Montant = amount;
        mouvement.Communication = TrimBlanks(ReplaceLineBreaks(row.communication));
        mouvement.NumCptDonneur = row.compte;
        mouvement.Ligne = row.numero;
        if (typeBank == 0) {
            // A layout 0 line without a payer name is left out silently, before its reference is
            // recorded.
            if (TrimBlanks(row.nom).isEmpty())
                continue;
            mouvement.TransactionRef = ReferenceTransaction(row.details);
            mouvement.NumCompte = row.compteEcole;
            // Only a bank reference identifies a transfer; free details may repeat.
            if (mouvement.TransactionRef.contains(kMarqueReference)) {
                // The first line with a given reference is kept and later ones are dropped. The
                // set lives for one call, so it knows nothing of files read before.
                if (references.contains(mouvement.TransactionRef))
                    continue;
                references.insert(mouvement.TransactionRef);
            }
        }
        // Layout 6 needs both payer name and account for a line to count as a payment.
        if (typeBank == 6 && (TrimBlanks(row.nom).isEmpty() || TrimBlanks(row.compte).isEmpty()))
            continue;
        result.Mouvements.append(mouvement);
    }
    // A partial import would leave the user unsure which lines went in, so one bad line among 200
    // empties the list and the messages tell what to correct.
    if (!result.Erreurs.isEmpty()) {
        result.Refus = TRefusLecture::LignesIllisibles;
        result.Mouvements.clear();
    }
    return result;
}

TLectureBancaire LireFichierBancaire(int typeBank, const QString &chemin, int anneeScolaire)
{
    TLectureBancaire result;
    // Hands an unknown layout over with empty content to get the same refusal, without touching
    // the file.
    if (typeBank < 0 || typeBank >= kNombreFormatsBancaires)
        return LireMouvementsBancaires(typeBank, QByteArray(), anneeScolaire);
    const QString path = QString(chemin).replace(u'\\', u'/');
    // Tested before opening, so that a file held by another program gets its own advice and not a
    // general error code.
    if (IsFileInUse(path)) {
        result.Refus = TRefusLecture::FichierOuvert;
        result.Erreurs.append(kMessageFichierOuvert);
        return result;
    }
    QFile file(path);
    QByteArray contenu;
    bool lu = file.open(QIODevice::ReadOnly);
    if (lu) {
        contenu = file.readAll();
        // readAll returns what it got even when reading breaks off, so the error state has to be
        // checked or a truncated statement would be parsed as complete.
        lu = file.error() == QFileDevice::NoError;
    }
    if (!lu) {
        result.Refus = TRefusLecture::Ouverture;
        result.Erreurs.append(kMessageOuverture + file.errorString());
        return result;
    }
    return LireMouvementsBancaires(typeBank, contenu, anneeScolaire);
}
