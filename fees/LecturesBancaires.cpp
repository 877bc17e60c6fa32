#include "fees/LecturesBancaires.h"

#include "core/base/DateParsing.h"
#include "core/base/FileRoutines.h"
#include "core/base/MarkupRoutines.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"

#include <QFile>
#include <QSet>

namespace {
enum class TLectureDate { Positions, TiretOuSouple, DateCourte };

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

QString DecodeCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = Cp1252Char(static_cast<unsigned char>(bytes[i]));
    return text;
}

// CR LF, LF and a lone CR all end a line; a last line without its end counts.
QStringList LignesDuFichier(const QString &text)
{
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
    const qsizetype from = start + labelSize;
    qsizetype stop = text.indexOf(kDixBlancs, from);
    if (stop < 0 || stop > end)
        stop = end;
    return stop > from ? TrimBlanks(text.mid(from, stop - from)) : QString();
}

// Layout 2 keeps payer, account and communication in one details field.
void LitDetailsFormat2(const QString &field, TLigneBancaire &row)
{
    QString body = field;
    if (body.endsWith(u'"'))
        body.chop(1);
    qsizetype labelPos = -1, labelSize = 0;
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
    if (labelPos >= 0)
        row.communication = ReplaceAll(TrimBlanks(body.mid(labelPos + labelSize)), QStringLiteral("***"),
                                       QStringLiteral("+++"));
}

TLigneBancaire LigneDuFormat(int typeBank, const TFormatBancaire &format, const QStringList &cells)
{
    TLigneBancaire row;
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
        row.compteEcole = Cellule(cells, 2).toUpper().remove(u' ');
        row.details = Cellule(cells, 15);
    }
    return row;
}

bool LitDate(TLectureDate kind, const QString &text, TDateTime &date)
{
    switch (kind) {
    case TLectureDate::Positions: {
        int day = 0, month = 0, year = 0;
        return TryStrToInt(text.mid(0, 2), day) && TryStrToInt(text.mid(3, 2), month) &&
               TryStrToInt(text.mid(6, 4), year) && TryEncodeDate(year, month, day, date);
    }
    case TLectureDate::TiretOuSouple:
        date = text.contains(u'-') ? ParseDateDashed(text) : ParseDateLenient(text);
        break;
    case TLectureDate::DateCourte:
        date = StrToDateDefault(text, TDateTime());
        break;
    }
    return !date.IsZero();
}

// From the second "REF. :" on (the first when alone), the marker included;
// the whole cell without one.
QString ReferenceTransaction(const QString &details)
{
    const qsizetype first = details.indexOf(kMarqueReference);
    if (first < 0)
        return details;
    // Two markers or more: the text from the second one.
    const qsizetype second = details.indexOf(kMarqueReference, first + 1);
    return details.mid(second >= 0 ? second : first);
}

QString ErreurLigne(int line, const QString &what)
{
    return QStringLiteral("Ligne %1 : %2").arg(line).arg(what);
}
} // namespace

bool LireMontantBelge(const QString &texte, Currency &montant)
{
    const QString t = TrimBlanks(texte);
    if (t.isEmpty() || t.contains(u'.'))
        return false;
    bool ok = false;
    montant = Currency::FromString(t, &ok);
    return ok;
}

QString TLectureBancaire::Message() const
{
    switch (Refus) {
    case TRefusLecture::Aucun:
        return QStringLiteral("Le fichier compte %1 mouvements.").arg(Mouvements.size());
    case TRefusLecture::LignesIllisibles:
        return QStringLiteral("Le fichier est refusé, aucun mouvement n'est importé :") + CRLF +
               Erreurs.join(CRLF);
    default:
        return Erreurs.value(0);
    }
}

TLectureBancaire LireMouvementsBancaires(int typeBank, const QByteArray &contenu)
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
    const QStringList lines = LignesDuFichier(DecodeCp1252(contenu));

    if (typeBank == 0 && !Cellule(DecoupeLigne(lines.value(kLigneEnteteFormat0)), 1).contains(u'é')) {
        result.Refus = TRefusLecture::Corrompu;
        result.Erreurs.append(kMessageCorrompu);
        return result;
    }

    QSet<QString> references;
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
        const bool dateLue = LitDate(format.date, row.date, date);
        const bool montantLu =
            LireMontantBelge(format.pointsRetires ? QString(row.montant).remove(u'.') : row.montant, amount);
        if (!dateLue)
            result.Erreurs.append(ErreurLigne(
                row.numero,
                TrimBlanks(row.dateBrute).isEmpty()
                    ? QStringLiteral("la date est absente.")
                    : QStringLiteral("la date « %1 » est illisible.").arg(TrimBlanks(row.dateBrute))));
        if (!montantLu)
            result.Erreurs.append(ErreurLigne(
                row.numero,
                TrimBlanks(row.montant).isEmpty()
                    ? QStringLiteral("le montant est absent.")
                    : QStringLiteral("le montant « %1 » est illisible.").arg(TrimBlanks(row.montant))));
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
            if (TrimBlanks(row.nom).isEmpty())
                continue;
            mouvement.TransactionRef = ReferenceTransaction(row.details);
            mouvement.NumCompte = row.compteEcole;
            // Only a bank reference identifies a transfer; free details may repeat.
            if (mouvement.TransactionRef.contains(kMarqueReference)) {
                if (references.contains(mouvement.TransactionRef))
                    continue;
                references.insert(mouvement.TransactionRef);
            }
        }
        if (typeBank == 6 && (TrimBlanks(row.nom).isEmpty() || TrimBlanks(row.compte).isEmpty()))
            continue;
        result.Mouvements.append(mouvement);
    }
    if (!result.Erreurs.isEmpty()) {
        result.Refus = TRefusLecture::LignesIllisibles;
        result.Mouvements.clear();
    }
    return result;
}

TLectureBancaire LireFichierBancaire(int typeBank, const QString &chemin)
{
    TLectureBancaire result;
    if (typeBank < 0 || typeBank >= kNombreFormatsBancaires)
        return LireMouvementsBancaires(typeBank, QByteArray());
    const QString path = QString(chemin).replace(u'\\', u'/');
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
        lu = file.error() == QFileDevice::NoError;
    }
    if (!lu) {
        result.Refus = TRefusLecture::Ouverture;
        result.Erreurs.append(kMessageOuverture + file.errorString());
        return result;
    }
    return LireMouvementsBancaires(typeBank, contenu);
}
