/*
 * Turns the text file of a scanning device into review rows and tidies such a file on disk.
 * LoadScanFile reads the file, splits it into lines and hands each one to DecodeLigneScan, which
 * reads code, date, matricule and time in that order and looks the pupil up. One cache serves a
 * whole reading, so repeated dates and matricules are resolved once. A line that cannot be taken
 * becomes a refused row with its reason rather than an error, and reading goes on.
 * NettoieFichierScan works on the file alone and shares only the stripping of leading characters
 * with the decoding.
 */
#include "absences/ScanFichier.h"

#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Compares with '0' to '9' because QChar::isDigit would also accept the digits of other scripts.
// An empty code is no number.
bool EstNombreScan(const QString &code)
{
    if (code.isEmpty())
        return false;
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A "/" selects the day/month/year form, anything else must be eight digits: "7/10/24" and
// "20241007" both give 7 October 2024. `caption` is written only on success.
bool LitDateScan(const QString &champ, TDateTime &jour, QString &caption)
{
    if (champ.contains(QLatin1Char('/'))) {
        const QStringList parts = champ.split(QLatin1Char('/'));
        if (parts.size() != 3)
            return false;
        bool okJ = false, okM = false, okA = false;
        const int j = parts[0].trimmed().toInt(&okJ);
        const int m = parts[1].trimmed().toInt(&okM);
        int a = parts[2].trimmed().toInt(&okA);
        // A year of two or four digits: "7/10/2024603" is no day a terminal writes.
        const qsizetype chiffresAnnee = parts[2].trimmed().size();
        if (!okJ || !okM || !okA || (chiffresAnnee != 2 && chiffresAnnee != 4))
            return false;
        if (chiffresAnnee == 2)
            a += 2000;
        // QDate takes years the register cannot hold ("1/1/-999"): FromDate
        // gives day 0 for them, which no row may carry.
        jour = TDateTime::FromDate(QDate(a, m, j));
        if (jour.IsZero())
            return false;
        // The text is kept as written; "/" is already the user's separator.
        caption = champ;
        return true;
    }
    // The length and digit test comes first so that only a complete yyyyMMdd text reaches QDate.
    if (champ.size() != 8 || !EstNombreScan(champ))
        return false;
    jour = TDateTime::FromDate(QDate::fromString(champ, QStringLiteral("yyyyMMdd")));
    if (jour.IsZero())
        return false;
    caption = FormatDateShort(jour);
    return true;
}

// Seconds are optional and cut off, not rounded: "8:05:30" and "8:05" both give "08:05". `heure`
// is left alone when neither form fits.
bool LitHeureScan(const QString &champ, QString &heure)
{
    QTime t = QTime::fromString(champ.trimmed(), QStringLiteral("H:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(champ.trimmed(), QStringLiteral("H:mm"));
    if (!t.isValid())
        return false;
    heure = t.toString(QStringLiteral("hh:mm"));
    return true;
}


QString LibelleAnnee(int annee)
{
    return QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
}

} // namespace

// The comparison is on school years, not calendar years: with 2024 displayed, days of the school
// years 2023, 2024 and 2025 pass.
bool DateScanPlausible(int anneeScolaire, TDateTime jour)
{
    if (jour.IsZero() || !jour.InRange())
        return false;
    const int annee = SchoolYearOf(jour);
    return annee >= anneeScolaire - 1 && annee <= anneeScolaire + 1;
}

// For 2024 the message names "2023-2024 à 2025-2026", the same three years DateScanPlausible
// accepts; change both together.
QString MessageDateScanHorsAnnees(int anneeScolaire, const QString &date)
{
    return QStringLiteral("Date en dehors de l'année scolaire affichée et de ses voisines (") +
           LibelleAnnee(anneeScolaire - 1) + QStringLiteral(" à ") + LibelleAnnee(anneeScolaire + 1) +
           QStringLiteral(") : ") + date;
}

// The code as read goes first, so an exact match wins over one that differs by case. After that
// only the all-upper and all-lower forms are tried.
TEleve *ChercheEleveScan(TEcole *ecole, const QString &code)
{
    if (!ecole || code.isEmpty())
        return nullptr;
    if (TEleve *e = ecole->GetEleveByMatricule(code))
        return e;
    if (TEleve *e = ecole->GetEleveByMatricule(code.toUpper()))
        return e;
    return ecole->GetEleveByMatricule(code.toLower());
}

// Three is the length of a UTF-8 byte-order mark read as Latin-1; decoded as UTF-8 it is a single
// character. The loop stops at the first digit, so "20" comes back whole.
QString RetireDebutNonNumerique(const QString &texte)
{
    QString t = texte;
    for (int i = 0; i < 3 && !t.isEmpty() && !t.at(0).isDigit(); ++i)
        t.remove(0, 1);
    return t;
}

// `row` is reset only once the line is known to give one, so a false return leaves it untouched.
// Empty fields are dropped before the count: "20;20241007;;8:05" has three fields and gives no
// row.
bool DecodeLigneScan(TEcole *ecole, const QString &ligne, TLigneScan &row, TCacheLectureScans *cache)
{
    QString texte = ligne;
    texte.remove(QLatin1Char('\r'));
    const QStringList champs = texte.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (champs.size() < 4)
        return false;
    QString brut = champs[0].trimmed();
    if (brut.startsWith(QChar(0xFEFF)))
        brut.remove(0, 1);
    // Tested before the leading non-digits go, since RetireDebutNonNumerique would turn "-1" into
    // the ordinary code "1".
    if (brut == QLatin1String("-1"))
        return false;
    const QString code = RetireDebutNonNumerique(champs[0]).trimmed();

    row = TLigneScan();
    QStringList refus;
    const QString champDate = champs[1].trimmed();
    bool dateLue = false;
    // Unreadable dates are cached too, with day 0 as their mark, so the same bad text is not
    // parsed again.
    if (cache && cache->dates.contains(champDate)) {
        const auto &d = cache->dates[champDate];
        row.Jour = d.first;
        row.Date = d.second;
        dateLue = !d.first.IsZero();
    } else {
        dateLue = LitDateScan(champDate, row.Jour, row.Date);
        if (!dateLue)
            row.Jour = TDateTime();
        if (cache)
            cache->dates.insert(champDate, {row.Jour, row.Date});
    }
    if (!dateLue) {
        row.Date = champDate;
        refus << QStringLiteral("Date illisible : ") + champDate;
    } else if (ecole && !DateScanPlausible(ecole->AnneeScolaire, row.Jour)) {
        refus << MessageDateScanHorsAnnees(ecole->AnneeScolaire, row.Date);
        row.Jour = TDateTime();
    }
    QString heure;
    // Read on each line, but a failure counts only for the codes that leave `avecHeure` true; a
    // "Midi", "Repas" or period row takes no time from the file.
    const bool heureLue = LitHeureScan(champs[3], heure);

    const bool nombre = EstNombreScan(code);
    const int n = nombre ? code.toInt() : -1;
    bool avecHeure = true;
    if (!nombre) {
        row.Type = code;
        avecHeure = false;
        refus << QStringLiteral("Code de scan inconnu : ") + code;
    } else if (code == QLatin1String("0")) {
        row.Type = QStringLiteral("Présence");
        row.Heure = QStringLiteral("Midi");
        avecHeure = false;
    } else if (code == QLatin1String("20")) {
        row.Type = QStringLiteral("Retard injustifié");
    } else if (code == QLatin1String("21")) {
        row.Type = QStringLiteral("Retard justifié");
    } else if (code == QLatin1String("30")) {
        row.Type = QStringLiteral("Présence");
        row.Heure = QStringLiteral("Repas");
        avecHeure = false;
    } else if (code == QLatin1String("40")) {
        row.Type = QStringLiteral("Entrée");
    } else if (code == QLatin1String("50")) {
        row.Type = QStringLiteral("Absence");
    } else if (code == QLatin1String("60")) {
        // The last digits are the hour's number: 603 gives "Sortie H3", 611 gives "Sortie H11".
        row.Type = QStringLiteral("Sortie");
    } else if (n >= 601 && n <= 611) {
        row.Type = QStringLiteral("Sortie H") + QString::number(n - 600);
    } else if (code == QLatin1String("70")) {
        row.Type = QStringLiteral("Sortie Midi");
    } else if (code == QLatin1String("71")) {
        row.Type = QStringLiteral("Entrée Midi");
    } else {
        // Any number not handled above is taken as a period: code "4" gives a presence with "4" as
        // its Heure.
        row.Type = QStringLiteral("Présence");
        row.Heure = QString::number(n);
        avecHeure = false;
    }
    if (avecHeure) {
        if (heureLue)
            row.Heure = heure;
        else
            refus << QStringLiteral("Heure illisible : ") + champs[3].trimmed();
    }

    row.Matricule = champs[2].trimmed();
    // A matricule without a pupil is cached as well, with a null Eleve, so it is searched only
    // once.
    if (cache && cache->eleves.contains(row.Matricule)) {
        const TLigneScan &connu = cache->eleves[row.Matricule];
        row.Eleve = connu.Eleve;
        row.Nom = connu.Nom;
        row.Classe = connu.Classe;
    } else {
        row.Eleve = ChercheEleveScan(ecole, row.Matricule);
        if (row.Eleve) {
            row.Nom = row.Eleve->GetNomPrenom();
            row.Classe = row.Eleve->Classe ? row.Eleve->Classe->GetLibelle() : QStringLiteral(" ");
        }
        if (cache) {
            TLigneScan &connu = cache->eleves[row.Matricule];
            connu.Eleve = row.Eleve;
            connu.Nom = row.Nom;
            connu.Classe = row.Classe;
        }
    }
    // An unknown pupil is refused without a Remarque; the name itself tells the reason.
    if (!row.Eleve) {
        row.Nom = kEleveInconnuScan;
        row.Classe = QStringLiteral(" ");
        row.Etat = kEtatScanRefuse;
    }
    // Done after the lookup so that the row still shows a known pupil's name and class while
    // losing the pointer. Several reasons are joined with " ; ".
    if (!refus.isEmpty()) {
        // Refused rows stay visible but are never integrated.
        row.Etat = kEtatScanRefuse;
        row.Remarque = refus.join(QStringLiteral(" ; "));
        row.Eleve = nullptr;
    }
    return true;
}

// `inconnu` is only ever set to true here, so the caller must initialise it. When not appending,
// `rows` is emptied even if the file then fails to open.
bool LoadScanFile(TEcole *ecole, const QString &fichier, std::vector<TLigneScan> &rows, bool append,
                  bool &inconnu)
{
    if (!append)
        rows.clear();
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray octets = f.readAll();
    // Bytes that are not valid UTF-8 decode to the replacement character; one of them is enough to
    // reread the whole file as Latin-1.
    QString texte = QString::fromUtf8(octets);
    if (texte.contains(QChar::ReplacementCharacter))
        texte = QString::fromLatin1(octets);
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    rows.reserve(rows.size() + static_cast<size_t>(lignes.size()));
    // A file holds few pupils and days many times over: each is looked up once.
    TCacheLectureScans cache;
    int numero = 0;
    for (const QString &ligne : lignes) {
        // Counted before decoding, so lines that give no row keep their number.
        ++numero;
        TLigneScan row;
        if (!DecodeLigneScan(ecole, ligne, row, &cache))
            continue;
        // The file's own line, to find it in the file the device left.
        if (!row.Remarque.isEmpty())
            row.Remarque = QStringLiteral("Ligne ") + QString::number(numero) + QStringLiteral(" : ") + row.Remarque;
        // The name is the test because a null Eleve also occurs on rows refused for their date,
        // time or code.
        if (row.Nom == kEleveInconnuScan)
            inconnu = true;
        rows.push_back(std::move(row));
    }
    return true;
}

void AvertitMatriculesInconnus(bool inconnu, bool &dejaAverti)
{
    if (!inconnu || dejaAverti)
        return;
    dejaAverti = true;
    ShowWarning(kAvertissementMatriculesInconnus);
}

// The source is read and closed before writing starts. QSaveFile writes beside the target and
// replaces it only on commit, so a failure leaves the file as it was.
bool NettoieFichierScan(const QString &fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString texte = QString::fromUtf8(f.readAll());
    f.close();
    QStringList lignes = texte.split(QLatin1Char('\n'));
    // Lines already ending in CR LF lose the CR here, otherwise the rewrite would double it.
    for (QString &l : lignes)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line feed leaves an empty last piece after the split; kept, it would add a blank
    // line at each run.
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    if (!lignes.isEmpty())
        lignes[0] = RetireDebutNonNumerique(lignes[0]);
    QSaveFile out(fichier);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QString &l : lignes)
        out.write(l.toUtf8() + "\r\n");
    // commit also returns false when one of the writes above failed, which is why they are not
    // checked singly.
    return out.commit();
}
