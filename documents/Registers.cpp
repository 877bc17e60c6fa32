/*
 * Composes five school registers on a page printer: absence detail, absence cards, attendance
 * register, absence summary and discipline register. The first three choose their pupils through
 * RegSelect and RegPupilsOf, while the summary takes identifiers and the discipline register one
 * pupil. The four absence registers open and close the document themselves; the discipline
 * register writes into a job its caller has opened, and repeats its heading through OnNewPage.
 * Font, spacing, table format and pen position persist in the printer between calls, so the order
 * of the helpers matters. Absences are released pupil by pupil as the pages advance.
 */
#include "documents/Registers.h"

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/TBaseClasse.h"
#include "discipline/Class_Discipline.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_CarteAbsence.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/PagePrinter.h"

#include <QCoreApplication>
#include <QHash>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kRegAucuneInformation = QStringLiteral("Il n'y a aucune information à imprimer !");

// The hourglass while a register composes, back on every way out.
class RegWaitCursor
{
public:
    // An override cursor needs a GUI application. The cast gives null under a plain
    // QCoreApplication or with no application at all, and m_set remembers the answer so that the
    // destructor restores just what was set.
    RegWaitCursor() : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~RegWaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // Qt stacks override cursors. A copy would restore a second time and take off a cursor set by
    // someone else.
    RegWaitCursor(const RegWaitCursor &) = delete;
    RegWaitCursor &operator=(const RegWaitCursor &) = delete;

private:
    bool m_set;
};

// Starts from a fresh font: leaving out the last arguments goes back to regular Arial, whatever
// was in force. RegBold and RegSize instead modify the current font and keep its other properties.
void RegFont(TPagePrinter &prn, int size, bool bold = false, const char *family = "Arial")
{
    QFont font(QString::fromLatin1(family));
    font.setPointSize(size);
    font.setBold(bold);
    prn.Canvas().SetFont(font);
}

void RegBold(TPagePrinter &prn, bool bold)
{
    QFont font = prn.Canvas().Font();
    font.setBold(bold);
    prn.Canvas().SetFont(font);
}

void RegSize(TPagePrinter &prn, int size)
{
    QFont font = prn.Canvas().Font();
    font.setPointSize(size);
    prn.Canvas().SetFont(font);
}

// A horizontal rule between two canvas pixels.
void RegRule(TPagePrinter &prn, int x1, int y, int x2)
{
    TPrnCanvas &canvas = prn.Canvas();
    // The width stays on the canvas after the call. RegAttendancePupil draws its day edges with
    // it, right after its two rules.
    canvas.PenWidth = 3;
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
}

// A width of the table format, decimal comma.
QString RegWidth(double inches)
{
    // QString::number writes a point in any locale, so the replacement is reliable: 0.8 becomes
    // "0,80" and 1.67 becomes "1,67".
    return QString::number(inches, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

struct RegSelection
{
    QList<TClasse *> classes;
    TEleve *pupil = nullptr; // set: only this pupil
};

// The classes of the keys until the first empty one; with a pupil, the
// pupil's class when no key is given. Keys the year does not know are
// skipped.
RegSelection RegSelect(TEcole &ecole, const QString &pupilKey, const QStringList &classKeys)
{
    RegSelection s;
    QStringList keys;
    for (const QString &key : classKeys) {
        // An empty key ends the list, so keys placed after it are ignored even when they are
        // valid.
        if (key.isEmpty())
            break;
        keys << key;
    }
    if (!pupilKey.trimmed().isEmpty()) {
        bool ok = false;
        const int id = pupilKey.trimmed().toInt(&ok);
        // Text that is no number is an error of the caller and raises. A number unknown to the
        // year is not: it returns a selection without pupil or class, over which the registers
        // simply have nothing to loop.
        if (!ok)
            throw Exception(QStringLiteral("L'élève « %1 » n'est pas un identifiant d'élève.").arg(pupilKey));
        s.pupil = ecole.GetEleveById(id);
        if (!s.pupil)
            return s;
        if (keys.isEmpty())
            keys << ecole.GetCleClasseEleve(id);
        // RegPupilsOf returns the pupil for whichever class it is given, so a second key would
        // print him a second time.
        keys = keys.mid(0, 1);
    }
    for (const QString &key : keys)
        if (TClasse *c = ecole.GetClasseByKey(key))
            s.classes << c;
    return s;
}

QList<TEleve *> RegPupilsOf(const RegSelection &s, TClasse *classe)
{
    QList<TEleve *> pupils;
    // The class is not consulted here: a chosen pupil is returned even when the key given names a
    // class that is not his.
    if (s.pupil)
        return {s.pupil};
    for (int i = 0; i < classe->NbEleves(); ++i)
        pupils << classe->GetEleve(i);
    return pupils;
}

bool RegLeftBefore(const TEleve &eleve, TDateTime day)
{
    // The day of leaving itself still counts as present: a pupil who left on 10 March has not left
    // before 10 March, but has before 11 March. A zero date means no departure.
    return !eleve.DATE_SORTIE.IsZero() && DateOnly(eleve.DATE_SORTIE) < DateOnly(day);
}

TDateTime RegLastOfMonth(TDateTime date)
{
    const QDate d = date.ToDate();
    // daysInMonth follows the calendar, so February 2024 ends on the 29th.
    return TDateTime::EncodeDate(d.year(), d.month(), d.daysInMonth());
}

TDateTime RegFirstOfMonth(TDateTime date)
{
    const QDate d = date.ToDate();
    return TDateTime::EncodeDate(d.year(), d.month(), 1);
}

int RegMonthIndex(TDateTime date)
{
    // Makes months comparable across the new year: December 2023 gives 24288 and January 2024
    // gives 24289. The result serves for comparing, not for display.
    return date.Year() * 12 + date.Month();
}

// The common page header of the detail and the register: title and the day
// of the edition, the site, the option, then the period in bold.
void RegClassHeader(TPagePrinter &prn, const QString &title, const TClasse &classe, const QString &period)
{
    RegFont(prn, 10);
    prn.WriteLine(title + classe.ClasseCode + QStringLiteral(" - Sous-Classe : ") + classe.SousClasse,
                  TPrnAlign::Center);
    // Goes back up one line so that the right-aligned date shares the line of the centred title.
    // The same step further down puts the period beside the option.
    prn.PrevLine();
    prn.WriteLine(QStringLiteral("Edition du ") + FormatDateShort(Clock::Today()), TPrnAlign::Right);
    prn.WriteLine(QStringLiteral("SIEGE ADMINISTRATIF (IMPL.") + classe.CodeImplantation + QLatin1Char(')'),
                  TPrnAlign::Center);
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral("   OPTION : ") + classe.Descriptif, TPrnAlign::Left);
    RegFont(prn, 12, true);
    prn.PrevLine();
    prn.WriteLine(period, TPrnAlign::Right);
    prn.WriteLine(QString());
    // The body starts in size 8: RegAttendanceHeader writes its column titles with this font
    // without setting one.
    RegFont(prn, 8);
}

QString RegMonthPeriod(TDateTime date)
{
    // The trailing blanks push the right-aligned month away from the margin.
    return FormatMonthYear(date) + QString(10, QLatin1Char(' '));
}

// ---------------------------------------------------------------- detail

void RegDetailHeader(TPagePrinter &prn, const TClasse &classe, TDateTime from, TDateTime to, bool month)
{
    RegClassHeader(prn, QStringLiteral("Détail des absences de "), classe,
                   month ? RegMonthPeriod(from)
                         : QStringLiteral("Période du ") + FormatDateShort(from) + QStringLiteral(" au ") +
                               FormatDateShort(to));
    // Takes back the last blank line of the common header, as the first name is placed half an
    // inch under the pen.
    prn.PrevLine();
}

// ---------------------------------------------------------------- card

// Lines 0.2 apart from the block's first, 4 inches in.
void RegAddressLine(TPagePrinter &prn, double &y, const QString &text)
{
    // The position moves before the text is written and goes back to the caller. From 2.0, the
    // successive lines stand at 2.2, 2.4, 2.6 and so on.
    y += 0.2;
    prn.WriteAt(4.0, y, text);
}

void RegBodyLine(TPagePrinter &prn, const QString &text)
{
    prn.WriteAt(1.0, prn.CurrentY(), text);
}

void RegListLine(TPagePrinter &prn, const QString &text)
{
    prn.WriteAt(1.5, prn.CurrentY(), text);
}

// The country line of the card: the name of a neighbour, an empty line for
// another code, nothing without one.
bool RegCardCountry(const QString &code, QString &line)
{
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return false;
    static const struct
    {
        const char *code;
        const char *name;
    } kRegCountries[] = {
        {"FR", "FRANCE"}, {"LU", "GRAND DUCHÉ DU LUXEMBOURG"}, {"DE", "ALLEMAGNE"}, {"CH", "SUISSE"}};
    line.clear();
    for (const auto &k : kRegCountries)
        if (c == QLatin1String(k.code))
            line = QString::fromUtf8(k.name);
    return true;
}

void RegCardHeader(TPagePrinter &prn, const TClasse *classe)
{
    const QString today = FormatDateLong(Clock::Today());
    RegFont(prn, 10, true);
    // The setting chooses the letterhead: the site of the pupil's class, or the school from the
    // global parameters. Both branches set the name in bold, come back up for the date on the same
    // line, then go down to size 8 for the address.
    if (GlobalParams.ABSCOURIMP) {
        if (TImplantation *site = classe ? classe->GetImplantation() : nullptr) {
            prn.WriteLine(site->LIBELLE_LONG);
            prn.PrevLine();
            RegBold(prn, false);
            prn.WriteLine(site->LOCALITE + QStringLiteral(", le ") + today, TPrnAlign::Right);
            RegSize(prn, 8);
            prn.WriteLine(site->ADRESSE);
            prn.WriteLine(site->CODE_POSTAL + QLatin1Char(' ') + site->LOCALITE);
            prn.WriteLine(site->TELEPHONE);
        }
    } else {
        prn.WriteLine(GlobalParams.NOM_ECOLE);
        prn.PrevLine();
        RegBold(prn, false);
        prn.WriteLine(GlobalParams.LOCA_ECOLE + QStringLiteral(", le ") + today, TPrnAlign::Right);
        RegSize(prn, 8);
        // The loaded street already ends with ", " and NUM_ECOLE.
        prn.WriteLine(GlobalParams.ADRS_ECOLE);
        prn.WriteLine(GlobalParams.CP_ECOLE + QLatin1Char(' ') + GlobalParams.LOCA_ECOLE);
        prn.WriteLine(GlobalParams.TEL_ECOLE);
    }
    prn.WriteLine(QString());
}

// The continuation mark, then a new page that goes on with the list.
void RegCardContinue(TPagePrinter &prn)
{
    // Leaves size 10 and a pen three lines down on the new page. A caller writing in another size
    // has to set it again, as the list of days does on each turn.
    RegFont(prn, 10);
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral(" ../..               "), TPrnAlign::Right);
    prn.NewPage();
    RegFont(prn, 10);
    for (int i = 0; i < 3; ++i)
        prn.WriteLine(QString());
}

constexpr int kRegCardLinesPerPage = 45;

// The top of the footer's first line: the list stops above it.
double RegCardFooterTop(TPagePrinter &prn)
{
    return prn.PrintableHeight() - 0.6;
}

// True when the card must go on on another page before `lines` more lines:
// the page's line count is reached, or the lines (and the mark) would run
// into the footer.
bool RegCardPageFull(TPagePrinter &prn, int lines)
{
    if (prn.LinesOnPage() >= kRegCardLinesPerPage)
        return true;
    // The continuation mark is written in size 10, so its height is measured in that font; the
    // caller's own comes back before its lines are measured.
    const QFont saved = prn.Canvas().Font();
    RegFont(prn, 10);
    // Two blank lines and the mark. If the footer starts at 10.0 and lines are 0.2 high, a pen at
    // 9.3 is too low for one more line: 9.3 + 0.2 + 0.6 makes 10.1.
    const double markHeight = 3 * prn.LineHeight();
    prn.Canvas().SetFont(saved);
    return prn.CurrentY() + lines * prn.LineHeight() + markHeight > RegCardFooterTop(prn);
}

void RegCardAddress(TPagePrinter &prn, TEleve &eleve, bool adult, bool toResponsible)
{
    const tAdresseEleve a = eleve.GetAdresse();
    RegFont(prn, 12);
    double y = prn.CurrentY();
    RegAddressLine(prn, y, QStringLiteral("A l'attention de"));
    QString to;
    if (toResponsible) {
        // The second responsable the letters go to; without one, the first
        // as recorded (the address record names the pupil himself there).
        to = !IsBlank(a.RESPONSABLE2_NOM) ? a.RESPONSABLE2_NOM + QLatin1Char(' ') + a.RESPONSABLE2_PRENOM
                                          : a.NOM_RESP + QLatin1Char(' ') + a.PRENOM_RESP;
    } else if (adult) {
        to = eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM;
    } else {
        to = a.NomDestinataire + QLatin1Char(' ') + a.PrenomDestinataire;
        // The form of address is added for a minor's addressee alone, and left off under this one
        // value of the setting. The comparison is exact, accent and brackets included.
        if (GlobalParams.SRCINFELEV != QStringLiteral("Siel (spécialisé)"))
            to = QStringLiteral("Mme/M. ") + to;
    }
    RegAddressLine(prn, y, to);
    RegAddressLine(prn, y, eleve.GetAdresseComplete());
    RegAddressLine(prn, y, a.CODE_POSTAL + QLatin1Char(' ') + a.LOCALITE);
    QString country;
    if (RegCardCountry(a.CODE_PAYS, country))
        RegAddressLine(prn, y, country);
}

void RegCardTextLines(TPagePrinter &prn, const QString &text)
{
    for (const QString &line : CardTextLines(text))
        RegBodyLine(prn, line);
}

void RegCardFooter(TPagePrinter &prn, const QString &text)
{
    const QStringList lines = CardTextLines(text);
    RegFont(prn, 10, true);
    // Placed up from the bottom edge, so that a short footer stays low on the page. With an edge
    // at 11.0, three lines stand at 10.4, 10.6 and 10.8, while a single one stands at 10.8.
    const double bottom = prn.PrintableHeight();
    for (int i = 0; i < lines.size(); ++i)
        prn.WriteAt(0.5, bottom - 0.2 * (lines.size() - i), lines.at(i));
}

// One card; the pupil has days to list.
void RegCard(TPagePrinter &prn, TEleve &eleve, const TCarteAbsence &textes, TDateTime from, TDateTime to,
             const std::vector<TJourCarteAbsence> &days)
{
    const bool adult = eleve.IsMajeur();
    // A responsable is looked at for adults alone, since a minor's card goes to the family anyway.
    // The wording then follows `family`: "votre fils (fille)" for a minor or an adult whose
    // letters go to a responsable, "vous" for other adults.
    const bool toResponsible = adult && eleve.IsCourrierResponsable();
    const bool family = !adult || toResponsible;

    RegCardHeader(prn, eleve.Classe);
    RegCardAddress(prn, eleve, adult, toResponsible);

    RegFont(prn, 12, true);
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral("             CARTE D'ABSENCE"), TPrnAlign::Left);
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    RegFont(prn, 10);
    RegBodyLine(prn, QStringLiteral("Concerne:  ") + eleve.NOM + QLatin1Char(' ') + eleve.PRENOM +
                         QStringLiteral(", ") + (eleve.Classe ? eleve.Classe->GetLibelle() : QString()));
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    QString sentence;
    if (family) {
        sentence = QStringLiteral("Votre fils (fille) s'est absenté(e) ");
    } else {
        // The longer opening for an adult takes a line of its own, and the next line starts
        // directly with the period. For a family the opening and the period make one line.
        RegBodyLine(prn, QStringLiteral("Notre relevé des absences montre que vous vous êtes absenté(e)"));
    }
    sentence += QStringLiteral("pour la période du ") + FormatDateLong(from) + QStringLiteral(" au ") +
                FormatDateLong(to);
    RegBodyLine(prn, sentence);
    RegBodyLine(prn, QStringLiteral("aux dates suivantes :"));
    prn.WriteLine(QString());

    const int finMatin = GlobalParams.ABS_AM_FIN;
    const int debutApresMidi = GlobalParams.ABS_PM_DEB;
    const int periodes = GlobalParams.TOTPERIODE;
    for (size_t i = 0; i < days.size(); ++i) {
        // Set on each turn because RegCardContinue leaves size 10 behind.
        RegFont(prn, 9);
        RegListLine(prn, FormatDayMonth(days[i].Date) + QStringLiteral(" : ") +
                             CardDayPeriods(days[i], finMatin, debutApresMidi, periodes));
        // Not tested after the last day: a continuation page opened there would have no day left
        // to list.
        if (i + 1 < days.size() && RegCardPageFull(prn, 1))
            RegCardContinue(prn);
    }

    RegFont(prn, 10);
    // Takes no dates, unlike the list above: the figure is not bound to the period of the card,
    // which is why the sentence says "A ce jour".
    const int unjustified = eleve.CountUnjustifiedHalfDays();
    if (unjustified > 0) {
        prn.WriteLine(QString());
        prn.WriteLine(QString());
        const double y = prn.CurrentY();
        RegBold(prn, true);
        const QString attention = QStringLiteral("ATTENTION : ");
        prn.WriteAt(1.0, y, attention);
        // Measured while bold is still in force. Measured in the regular weight, the width would
        // not be that of the printed word, and the sentence after it would be misplaced.
        const double x = 1.0 + prn.TextWidth(attention);
        RegBold(prn, false);
        prn.WriteAt(x, y,
                    (family ? QStringLiteral("A ce jour, votre fils (fille) compte ")
                            : QStringLiteral("A ce jour, vous comptez ")) +
                        QString::number(unjustified) + QStringLiteral(" demi-jour(s) d'absences injustifiées."));
    }
    if (!eleve.IsBelowMaxDemiJours()) {
        RegBold(prn, true);
        RegBodyLine(prn, QStringLiteral("Les absences mentionnées ne peuvent plus être justifiées par un mot "
                                        "d'excuse."));
        RegBold(prn, false);
    }

    if (!IsBlank(textes.Complement)) {
        const QStringList lines = CardTextLines(textes.Complement);
        // The closing text is kept in one piece, with the two blank lines before it. Three lines
        // of text therefore ask for room for five, and a new page is taken when they do not fit.
        if (prn.LinesOnPage() > kRegCardLinesPerPage - 2 || RegCardPageFull(prn, 2 + int(lines.size()))) {
            if (prn.LinesOnPage() == kRegCardLinesPerPage - 1)
                prn.WriteLine(QString());
            RegCardContinue(prn);
        }
        RegFont(prn, 10);
        prn.WriteLine(QString());
        prn.WriteLine(QString());
        RegCardTextLines(prn, textes.Complement);
    }
    // Comes last because it writes at fixed heights near the bottom and moves the pen there. A
    // card of several pages carries it on its last page.
    RegCardFooter(prn, textes.BasDePage);
}

// ---------------------------------------------------------------- attendance register

constexpr double kRegNameColumn = 0.8; // inches, the names' column before the days

struct RegGrid
{
    double first = 0; // x of the first day's number
    double width = 0; // of a day's column
    // The left edge of a day's column, a little before its number. Days count from 1, so Edge(1)
    // lies 0.04 left of `first`.
    double Edge(int day) const { return first + (day - 1) * width - 0.04; }
};

RegGrid RegAttendanceGrid(TPagePrinter &prn)
{
    RegGrid g;
    g.first = kRegNameColumn + 0.8;
    // The width is shared among 31 columns whatever the month, so that the columns stand alike
    // from one month to the next. A printable width of 11.4 leaves 11.4 - 1.6 - 0.5 = 9.3 inches,
    // or 0.3 a day.
    g.width = (prn.PrintableWidth() - g.first - 0.5) / 31;
    return g;
}

void RegAttendanceHeader(TPagePrinter &prn, const TClasse &classe, TDateTime month)
{
    RegClassHeader(prn, QStringLiteral("Registre de fréquentation de "), classe, RegMonthPeriod(month));
    const RegGrid g = RegAttendanceGrid(prn);
    const double y = prn.CurrentY();
    prn.WriteAt(0, y, QStringLiteral("Nom et prénom"));
    for (int day = 1; day <= 31; ++day)
        prn.WriteAt(g.first + (day - 1) * g.width, y, QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 3; ++i)
        prn.WriteLine(QString());
    // The pen stands three lines under the titles; the rule is drawn 25 pixels above it, from the
    // left margin to the end of the number 31.
    RegRule(prn, prn.PixelX(0), prn.PixelY(prn.CurrentY()) - 25,
            prn.PixelX(g.first + 30 * g.width + prn.TextWidth(QStringLiteral("31"))));
}

// The register's fonts, made once: a page changes fonts thousands of times,
// and each change of font costs the page printer its measures.
struct RegAttendanceFonts
{
    QFont base, code, dash, number;
    RegAttendanceFonts()
    {
        base = QFont(QStringLiteral("Arial"));
        base.setPointSize(8);
        code = base;
        code.setPointSize(9); // one point larger
        dash = base;
        dash.setPointSize(11); // three points larger
        number = base;
        number.setPointSize(4); // four points smaller than the code
    }
};

// The height a pupil's rows take, from the pen to their last rule.
double RegAttendancePupilHeight(TPagePrinter &prn, const RegAttendanceFonts &fonts)
{
    const QFont saved = prn.Canvas().Font();
    prn.Canvas().SetFont(fonts.base);
    // Three text lines and the two gaps of 0.08 that RegAttendancePupil adds. Its rows and this
    // sum must change together, otherwise pupils would cross the bottom margin or pages would
    // break too early.
    const double height = 3 * prn.LineHeight() + 0.16;
    prn.Canvas().SetFont(saved);
    return height;
}

// One pupil's rows: the morning with the last name, the afternoon with the
// first name, then the grid; framed by rules with a line at each day's edge.
// The texts are written font by font.
void RegAttendancePupil(TPagePrinter &prn, const RegAttendanceFonts &fonts, TEleve &eleve, TDateTime start,
                        TDateTime first, TDateTime last, bool daspaRegister, int anneeScolaire)
{
    const RegGrid g = RegAttendanceGrid(prn);
    TPrnCanvas &canvas = prn.Canvas();
    canvas.SetFont(fonts.base);
    // Taken in the base font, the one RegAttendancePupilHeight measures with. The rows keep this
    // height although codes and dashes are written in larger fonts.
    const double lineHeight = prn.LineHeight();
    const double top = prn.CurrentY();
    const double am = top + 0.08; // room for the morning's justification numbers
    const double pm = am + lineHeight;
    const double gridLine = pm + lineHeight + 0.08;
    const double bottom = gridLine + lineHeight; // top + RegAttendancePupilHeight

    TGrilleMoisAbsences month;
    // Fills the codes and justification numbers of both half-days. The loops below index them by
    // the day of the month itself, starting at 1.
    eleve.GetAbsences()->FillAbsenceCardMonth(GlobalParams.MERCRED_PM, month, first, last, Clock::Today());

    const TDateTime exit = eleve.DATE_SORTIE.IsZero() ? TDateTime() : DateOnly(eleve.DATE_SORTIE);
    const int days = first.ToDate().daysInMonth();

    prn.WriteAt(0, am, eleve.GetNomMajuscule());
    prn.WriteAt(g.first - 0.3, am, QStringLiteral("AM"));
    prn.WriteAt(0, pm, eleve.PRENOM);
    prn.WriteAt(g.first - 0.3, pm, QStringLiteral("PM"));
    const QString label =
        QStringLiteral("Grille : ") + (daspaRegister && eleve.IsIntegre() ? eleve.CLASSE_CODE : eleve.GRILLE_CODE);
    prn.WriteAt(0, gridLine, label);
    // SetRegisterStartDates brings an entry up to 15 September back to the 1st, so a start after
    // the 15th marks a real late entry. Its date is then printed beside the grid label.
    const bool lateEntry = start > TDateTime::EncodeDate(anneeScolaire, 9, 15);
    // Measured before the font changes, since the label is written in the base font. The three
    // blanks make the gap before the date.
    const double entryX = prn.TextWidth(label + QStringLiteral("   "));

    std::vector<int> dashed, coded;
    for (int day = 1; day <= days; ++day) {
        const TDateTime date = TDateTime::EncodeDate(first.Year(), first.Month(), day);
        // Pupils who enter in a later month were left out by PrintAttendanceRegister, so the month
        // of entry is the one case left. For a start on 20 September, the 1st to the 19th get
        // dashes.
        const bool beforeEntry = RegMonthIndex(start) == RegMonthIndex(first) && date < DateOnly(start);
        // The day of leaving already counts as absent from the register. For an exit on 12 March,
        // February is untouched, March has dashes from the 12th, and April has them throughout
        // because its first day lies after the exit.
        const bool afterExit = !exit.IsZero() && ((RegMonthIndex(exit) == RegMonthIndex(first) && date >= exit) ||
                                                  first > exit);
        (beforeEntry || afterExit ? dashed : coded).push_back(day);
    }
    canvas.SetFont(fonts.code);
    // The register prints in one-and-a-half spacing, so dividing the line height by 1.5 gives the
    // height of the text alone. The afternoon's justification number is placed right under the
    // code with it.
    const double codeHeight = prn.LineHeight() / 1.5;
    for (int day : coded) {
        // In the column's width: nothing to measure.
        if (!month.CodeMatin[size_t(day)].isEmpty())
            prn.WriteAt(g.Edge(day) + 0.06, am, month.CodeMatin[size_t(day)], TPrnAlign::Left, g.width - 0.06);
        if (!month.CodeApresMidi[size_t(day)].isEmpty())
            prn.WriteAt(g.Edge(day) + 0.06, pm, month.CodeApresMidi[size_t(day)], TPrnAlign::Left, g.width - 0.06);
    }
    canvas.SetFont(fonts.dash);
    for (int day : dashed) {
        prn.WriteAt(g.Edge(day) + 0.06, am, QStringLiteral("-"), TPrnAlign::Left, g.width - 0.06);
        prn.WriteAt(g.Edge(day) + 0.06, pm, QStringLiteral("-"), TPrnAlign::Left, g.width - 0.06);
    }
    // The justification numbers, centred on their code: the morning's above
    // it, the afternoon's under it.
    canvas.SetFont(fonts.number);
    // A number without a code is not printed, as it would refer to nothing. The 0.2 inch box lets
    // it be centred although the column may be narrower or wider.
    for (int day : coded) {
        if (!month.CodeMatin[size_t(day)].isEmpty() && !month.NumeroMatin[size_t(day)].isEmpty())
            prn.WriteAt(g.Edge(day) - 0.01, am - 0.07, month.NumeroMatin[size_t(day)], TPrnAlign::Center, 0.2);
        if (!month.CodeApresMidi[size_t(day)].isEmpty() && !month.NumeroApresMidi[size_t(day)].isEmpty())
            prn.WriteAt(g.Edge(day) - 0.01, pm + codeHeight, month.NumeroApresMidi[size_t(day)], TPrnAlign::Center,
                        0.2);
    }
    if (lateEntry) {
        QFont bold = fonts.base;
        bold.setBold(true);
        canvas.SetFont(bold);
        prn.WriteAt(entryX, gridLine, FormatDateShort(start));
    }

    const int left = prn.PixelX(0);
    const int right = prn.PixelX(g.Edge(31) + g.width);
    RegRule(prn, left, prn.PixelY(top), right);
    RegRule(prn, left, prn.PixelY(bottom), right);
    // All 31 edges are drawn, also in a shorter month, to match the numbers in the page header.
    for (int day = 1; day <= 31; ++day) {
        const int x = prn.PixelX(g.Edge(day));
        canvas.MoveTo(x, prn.PixelY(top));
        canvas.LineTo(x, prn.PixelY(bottom));
    }
    // The next pupil starts on this one's last rule.
    canvas.SetFont(fonts.base);
    // An empty text one line above the bottom brings the pen exactly onto the last rule. It needs
    // the base font, whose line height the subtraction uses.
    prn.WriteAt(0, bottom - prn.LineHeight(), QString());
}

// ---------------------------------------------------------------- summary

void RegSummaryHeader(TPagePrinter &prn, TEleve &eleve, TDateTime from, TDateTime to)
{
    const tEtudeEleve etude = eleve.GetEtude();
    RegFont(prn, 9);
    prn.WriteLine(QStringLiteral("RAPPORT RECAPITULATIF DES ABSENCES"), TPrnAlign::Center);
    prn.PrevLine();
    prn.WriteLine(QStringLiteral("Edition du ") + FormatDateShort(Clock::Today()), TPrnAlign::Right);
    RegFont(prn, 12, true);
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral("Classe: ") + eleve.CLASSE_CODE + QStringLiteral(" - ") +
                      YearOfStudyOrdinal(etude.ANNEE) + QLatin1Char(' ') + eleve.GRILLE_CODE,
                  TPrnAlign::Left);
    prn.PrevLine();
    prn.WriteLine(QStringLiteral("Période du ") + FormatDateShort(from) + QStringLiteral(" au ") +
                      FormatDateShort(to),
                  TPrnAlign::Right);
    RegFont(prn, 10);
    prn.WriteLine(QStringLiteral("Option: ") + etude.DESCRIPTIF, TPrnAlign::Left);
    prn.WriteLine(QString());
    RegFont(prn, 8);
    prn.SetTableGrid(false);
    // Six columns, 7.6 inches in all. The format and size 8 remain in force for the rows that
    // PrintAbsenceSummary writes, which must therefore have six cells as well.
    prn.SetTableFormat(QStringLiteral("<2,5|^1|^1|^1|^1|^1,1"));
    prn.WriteTableLine(QStringLiteral("Nom et prénom|Nb Retards|Nb ½ j. maladie|Nb ½ j. excusés|Nb ½ j. non "
                                      "justifiés|Total ½ j. d'absences"));
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    RegRule(prn, prn.PixelX(0), prn.PixelY(prn.CurrentY()) - 25, prn.PixelX(prn.PrintableWidth()) - 50);
    prn.PrevLine();
}

constexpr int kRegSummaryPupilsPerPage = 18;

// A pupil's row and the gap under it (the 8 points of the table).
double RegSummaryRowHeight(TPagePrinter &prn)
{
    const QFont saved = prn.Canvas().Font();
    RegFont(prn, 8);
    const double row = prn.LineHeight();
    // The gap is measured in single spacing because PrintAbsenceSummary prints it so. The spacing
    // is then put back to one and a half without reading what it was: callers must be working in
    // that spacing.
    prn.SetLineSpacing(lsSingle);
    const double gap = 2 * prn.LineHeight();
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.Canvas().SetFont(saved);
    return row + gap;
}

// ---------------------------------------------------------------- discipline register

struct RegIdentity
{
    QString nom;
    QString prenom;
    QString second; // the class label on the first page, the year of study after
};

// The identity's table: its last column (two inches) never goes beyond what
// the page leaves, at least an inch, so that the office telephone stays on
// the paper of a portrait page.
QString RegIdentityFormat(TPagePrinter &prn)
{
    // The first three columns take 1.1 + 3.5 + 1 = 5.6 inches. A printable width of 7.27 leaves
    // 1.67 for the last; 6 inches would leave 0.4, raised to 1, and 11 would leave 5.4, cut to 2.
    return QStringLiteral("<1,1|<3,5|<1|<") + RegWidth(std::clamp(prn.PrintableWidth() - 5.6, 1.0, 2.0));
}

void RegIdentityRows(TPagePrinter &prn, const RegIdentity &who)
{
    prn.SetTableGrid(false);
    prn.SetTableFormat(RegIdentityFormat(prn));
    prn.WriteTableLine(QStringLiteral("Nom de l'élève :||Classe : |"));
    // The row is written twice on the same line: labels in regular type first, then the values in
    // bold in the columns left empty.
    prn.PrevLine();
    RegBold(prn, true);
    prn.WriteTableRow({QString(), who.nom + QLatin1Char(' ') + who.prenom, QString(), who.second});
    RegBold(prn, false);
}

void RegFullRule(TPagePrinter &prn)
{
    const int y = prn.PixelY(prn.CurrentY());
    RegRule(prn, prn.PixelX(0), y, prn.PixelX(prn.PrintableWidth()));
}

// The facts' columns. The date's is at least as wide as a date of the rows'
// font with the cells' room (0.6 inch cut "dd/mm/yyyy" in two), taken from
// the facts' column.
QString RegFactColumns(TPagePrinter &prn, QChar align)
{
    const QFont saved = prn.Canvas().Font();
    RegFont(prn, 8);
    // Rounded up to the next twentieth of an inch. A date 0.55 wide needs 0.67 with its room, so
    // the column gets 0.70 and the facts 3.6 - 0.7 = 2.9; the table stays 6.6 inches wide. It is
    // measured in size 8, the size of the rows.
    const double date = std::max(0.6, std::ceil((prn.TextWidth(QStringLiteral("00/00/0000")) + 0.12) * 20) / 20);
    prn.Canvas().SetFont(saved);
    const QString a(align);
    return a + RegWidth(date) + QLatin1Char('|') + a + RegWidth(std::max(1.0, 3.6 - date)) + QLatin1Char('|') + a +
           QStringLiteral("0,8|") + a + QStringLiteral("0,4|") + a + QStringLiteral("0,5|") + a +
           QStringLiteral("1,3");
}

void RegDisciplineTableHeader(TPagePrinter &prn)
{
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    RegFont(prn, 8, true);
    prn.SetTableGrid(true);
    prn.SetTableFormat(RegFactColumns(prn, QLatin1Char('^')));
    prn.WriteTableLine(QStringLiteral("Date faits|Relation des faits|Intervenant|Local|N° Doc|Sanction"));
    // The titles are centred, the rows left-aligned on the same widths. This second format stays
    // set for the facts that follow, so nothing may change it between here and the rows.
    prn.SetTableFormat(RegFactColumns(prn, QLatin1Char('<')));
    prn.WriteTableLine(QStringLiteral("|||||"));
    RegBold(prn, false);
}

void RegDisciplineNewPage(TPagePrinter &prn, const RegIdentity &who)
{
    RegFont(prn, 10);
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    RegFullRule(prn);
    RegIdentityRows(prn, who);
    prn.WriteLine(QString());
    prn.WriteLine(QString());
    RegFullRule(prn);
    // This runs when a page breaks in the middle of the facts. The identity rows have switched the
    // grid off and changed the format; ending with the table header brings back the grid, the
    // columns and the regular size 8 that the next fact expects.
    RegDisciplineTableHeader(prn);
}

QString RegFactText(TFaitDiscipline &fait)
{
    // The detail wins, and the summary stands in when the detail is blank. Each control character
    // then becomes one space, so a Windows line end leaves two.
    QString text = IsBlank(fait.GetDetail()) ? fait.GetResume() : fait.GetDetail();
    // One paragraph a cell.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

} // namespace

// ---------------------------------------------------------------- helpers

QString CardDayPeriods(const TJourCarteAbsence &day, int finMatin, int debutApresMidi, int periodes)
{
    // Code 3 covers the day, 1 the morning and 2 the afternoon; a half-day not covered is listed
    // period by period. With code 1, an afternoon starting at period 5 and an absence in period 6,
    // the text is "Avant midi, 6ème heure".
    if (day.Code == 3)
        return QStringLiteral("Toute la journée");
    // Periods are indexed from 1. The bounds are checked because the limits come from settings,
    // which may exceed the periods recorded for the day.
    auto absent = [&day](int p) { return p >= 1 && p < int(day.Periodes.size()) && day.Periodes[size_t(p)]; };
    QStringList items;
    if (day.Code == 1) {
        items << QStringLiteral("Avant midi");
    } else {
        if (absent(1))
            items << QStringLiteral("1ère heure");
        for (int p = 2; p <= finMatin; ++p)
            if (absent(p))
                items << QString::number(p) + QStringLiteral("ème heure");
    }
    if (day.Code == 2) {
        items << QStringLiteral("Après midi");
    } else {
        for (int p = debutApresMidi; p <= periodes; ++p)
            if (absent(p))
                items << QString::number(p) + QStringLiteral("ème heure");
    }
    return items.join(QStringLiteral(", "));
}

QStringList CardTextLines(const QString &text)
{
    QString normalised = text;
    // Pairs are replaced first. Done after the single returns, each Windows line end would count
    // as two breaks and use up the three lines with blanks.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n')).mid(0, 3);
    // Runs after the cut to three lines, so text from a fourth line on does not move up. A blank
    // line between two others is kept: it is spacing the user asked for.
    while (!lines.isEmpty() && IsBlank(lines.last()))
        lines.removeLast();
    return lines;
}

std::vector<TRegisterPupil> SetRegisterStartDates(TEcole &ecole, const QList<TEleve *> &pupils)
{
    const int annee = ecole.AnneeScolaire;
    const TDateTime limit = TDateTime::EncodeDate(annee, 9, 15);
    // One statement for the year's rows instead of one study row a pupil.
    QHash<int, TDateTime> entries;
    QHash<int, TEleve *> listed;
    // Finds the pupil of a database row without a search through the list. The map borrows the
    // pointers.
    for (TEleve *e : pupils)
        listed.insert(e->ELEVE_ID, e);
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, SOUS_CLASSE, INSCRIPTION_DATE, DATE_INS_CLASSE FROM "
                               "ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const TEleve *e = listed.value(q.Fields(0).AsInteger());
        // `value` returns null for a pupil not asked for. The class and the sub-class must both
        // match, so stays in other classes of the year do not give the date.
        if (!e || q.Fields(1).AsString() != e->CLASSE_CODE || q.Fields(2).AsString() != e->SOUS_CLASSE)
            continue;
        // The entry into the class comes before the enrolment in the school, which serves when the
        // former is null. The fields are read by position, so the order of the SELECT's columns
        // must stay in step with these numbers.
        const TDateTime entry = DateOnly(q.Fields(4).IsNull() ? q.Fields(3).AsDateTime() : q.Fields(4).AsDateTime());
        // A pupil who came back to the class: his last stay.
        if (!entries.contains(e->ELEVE_ID) || entry > entries.value(e->ELEVE_ID))
            entries.insert(e->ELEVE_ID, entry);
    }
    std::vector<TRegisterPupil> result;
    for (TEleve *e : pupils) {
        TDateTime entry;
        if (entries.contains(e->ELEVE_ID)) {
            entry = entries.value(e->ELEVE_ID);
        } else {
            // A pupil without a matching row takes the dates of his own study record, with the
            // same preference for the entry into the class.
            const tEtudeEleve etude = e->GetEtude();
            entry = DateOnly(etude.DATE_INS_CLASSE.IsZero() ? etude.INSCRIPTION_DATE : etude.DATE_INS_CLASSE);
        }
        // For the year 2023, an entry on 15 September gives 1 September 2023 and one on the 16th
        // stays the 16th. The result has one element per pupil given, in the same order, on which
        // PrintAttendanceRegister relies.
        result.push_back({e, entry > limit ? entry : TDateTime::EncodeDate(annee, 9, 1)});
    }
    return result;
}

void SortRegisterPupils(std::vector<TRegisterPupil> &pupils, int anneeScolaire)
{
    const TDateTime limit = TDateTime::EncodeDate(anneeScolaire, 9, 15);
    // The full names are built once here rather than at each comparison of the sort.
    std::vector<std::pair<TRegisterPupil, QString>> named;
    for (const TRegisterPupil &p : pupils)
        named.emplace_back(p, p.eleve->GetNomPrenom());
    // On-time pupils come first, by name; late ones follow by date of entry, then by name on the
    // same date. The date is compared for late pupils alone, and namesakes keep the order they
    // came in.
    std::stable_sort(named.begin(), named.end(), [&limit](const auto &a, const auto &b) {
        const bool lateA = a.first.start > limit, lateB = b.first.start > limit;
        if (lateA != lateB)
            return !lateA;
        if (lateA && a.first.start != b.first.start)
            return a.first.start < b.first.start;
        return CompareTextLocale(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    for (size_t i = 0; i < named.size(); ++i)
        pupils[i] = named[i].first;
}

QString YearOfStudyOrdinal(const QString &anneeEtude)
{
    int found = 0;
    // Goes upwards and keeps the last match, so "10", which also contains "1", gives 10. "3TQ"
    // gives "3ème", and text without such a digit an empty string.
    for (int n = 1; n <= 10; ++n)
        if (anneeEtude.contains(QString::number(n)))
            found = n;
    if (found == 0)
        return QString();
    return QString::number(found) + (found == 1 ? QStringLiteral("ère") : QStringLiteral("ème"));
}

void WriteRegisterLog(const QList<TRegisterLogEntry> &journal, TDateTime date)
{
    // Apart from the printing, which merely collects the entries: the documents are added to the
    // pupils when this is called. Entries without a pupil are passed over.
    for (const TRegisterLogEntry &entry : journal)
        if (entry.eleve)
            entry.eleve->AjouteDocument(entry.document, 1, 0, date);
}

// ---------------------------------------------------------------- registers

void PrintAbsenceDetail(TPagePrinter &prn, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                        TDateTime dateFrom, TDateTime dateTo)
{
    RegWaitCursor cursor;
    const RegSelection selection = RegSelect(ecole, pupilKey, classKeys);
    // Without a last day the month of the first one is asked: its header
    // names the month, and its days are those of the whole month.
    const bool month = dateTo.IsZero();
    const TDateTime from = month ? RegFirstOfMonth(dateFrom) : dateFrom;
    const TDateTime to = month ? RegLastOfMonth(dateFrom) : dateTo;
    if (!selection.pupil) {
        QList<TEleve *> all;
        // Gathers the pupils of all classes first, so that one call loads their absences for the
        // period. For a single pupil the loading is left to GetAbsences.
        for (TClasse *classe : selection.classes)
            all << RegPupilsOf(selection, classe);
        PrechargeAbsences(all, from, to);
    }
    prn.SetCopies(1);
    prn.ZoomToWholePage();
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.BeginDoc();
    bool firstClass = true;
    for (TClasse *classe : selection.classes) {
        if (!firstClass)
            prn.NewPage();
        firstClass = false;
        RegDetailHeader(prn, *classe, dateFrom, dateTo, month);
        const QList<TEleve *> pupils = RegPupilsOf(selection, classe);
        for (int i = 0; i < pupils.size(); ++i) {
            TEleve &eleve = *pupils.at(i);
            // A pupil gone before the first day gets neither name nor line. His absences are still
            // released below, since the bulk load included him.
            if (!RegLeftBefore(eleve, from)) {
                const QStringList lines = eleve.GetAbsences()->GetLignesJours(from, to);
                RegFont(prn, 8);
                prn.WriteAt(0.25, prn.CurrentY() + 0.5, eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM);
                RegRule(prn, prn.PixelX(0.25), prn.PixelY(prn.CurrentY()) - 25,
                        prn.PixelX(prn.PrintableWidth() - 0.5));
                // Back to the line of the name, so that the first days stand beside it, from 2
                // inches on.
                prn.PrevLine();
                RegFont(prn, 8, true, "Courier New");
                double y = prn.CurrentY();
                // The register's texts end at the first empty one.
                if (lines.value(0).isEmpty())
                    prn.WriteAt(2.0, y, QStringLiteral("< NEANT >"));
                for (int t = 0; t < lines.size() && !lines.at(t).isEmpty(); ++t) {
                    // Four texts a row, at 2.0, 3.4, 4.8 and 6.2 inches; the fifth opens a row 0.2
                    // lower. The bottom of the page is tested at the start of a row, so a row is
                    // never split.
                    if (t > 0 && t % 4 == 0) {
                        if (prn.CurrentY() > prn.PrintableHeight() - 0.5) {
                            prn.NewPage();
                            RegDetailHeader(prn, *classe, dateFrom, dateTo, month);
                            RegFont(prn, 8, true, "Courier New");
                            // The header has changed both font and pen. The half inch repeats the
                            // gap left above a name, although the name itself is not printed
                            // again.
                            y = prn.CurrentY() + 0.5;
                        } else {
                            y += 0.2;
                        }
                    }
                    prn.WriteAt(2.0 + 1.4 * (t % 4), y, lines.at(t));
                }
            }
            eleve.ReleaseAbsences();
            // The break waits for a following pupil, so that a class does not end on a page
            // bearing just its header.
            if (i + 1 < pupils.size() && prn.CurrentY() > prn.PrintableHeight() - 0.5) {
                prn.NewPage();
                RegDetailHeader(prn, *classe, dateFrom, dateTo, month);
            }
        }
    }
    prn.EndDoc();
    prn.SetTitle(QStringLiteral("Détail des absences"));
}

bool PrintAbsenceCard(TPagePrinter &prn, TEcole &ecole, const QString &pupilKey, const QStringList &classKeys,
                      TDateTime dateFrom, TDateTime dateTo, QList<TRegisterLogEntry> &journal)
{
    RegWaitCursor cursor;
    journal.clear();
    const RegSelection selection = RegSelect(ecole, pupilKey, classKeys);
    const TCarteAbsence textes;
    prn.SetCopies(1);
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.BeginDoc();
    RegFont(prn, 10);
    // Looks at the key and not at the pupil found: an identifier the year does not know must also
    // lead to the message below.
    const bool single = !pupilKey.trimmed().isEmpty();
    int printed = 0;
    for (TClasse *classe : selection.classes) {
        for (TEleve *eleve : RegPupilsOf(selection, classe)) {
            const std::vector<TJourCarteAbsence> days = eleve->GetAbsences()->GetJoursNonJustifies(dateFrom, dateTo);
            // No page is opened for a pupil without unjustified days, and no entry goes into the
            // journal.
            if (days.empty()) {
                eleve->ReleaseAbsences();
                continue;
            }
            // Breaking before a card rather than after it avoids a blank page at the end.
            if (printed > 0)
                prn.NewPage();
            RegCard(prn, *eleve, textes, dateFrom, dateTo, days);
            QString name = QStringLiteral("Carte d'absence du ") + FormatDateShort(dateFrom);
            // A card for one day names that date once.
            if (DateOnly(dateFrom) != DateOnly(dateTo))
                name += QStringLiteral(" au ") + FormatDateShort(dateTo);
            journal.append({eleve, name});
            eleve->ReleaseAbsences();
            ++printed;
        }
    }
    // The document was begun before it was known to be empty, so it is closed and then cleared
    // before returning false. A run over classes that yields no card takes the normal way out and
    // returns true.
    if (single && printed == 0) {
        ShowInfo(kRegAucuneInformation);
        prn.EndDoc();
        prn.Clear();
        return false;
    }
    prn.EndDoc();
    prn.SetTitle(QStringLiteral("Carte d'absence"));
    return true;
}

bool PrintAttendanceRegister(TPagePrinter &prn, TEcole &ecole, const QString &pupilKey,
                             const QStringList &classKeys, TDateTime dateInMonth)
{
    RegWaitCursor cursor;
    const RegSelection selection = RegSelect(ecole, pupilKey, classKeys);
    const TDateTime first = RegFirstOfMonth(dateInMonth);
    const TDateTime last = RegLastOfMonth(dateInMonth);
    const int annee = ecole.AnneeScolaire;
    const RegAttendanceFonts fonts;
    // Each class's pupils in register order (a reception class with the
    // newcomers integrated elsewhere), their month read at once.
    struct RegClassPupils
    {
        TClasse *classe;
        bool daspa;
        std::vector<TRegisterPupil> pupils;
        // The pupil pointers of a reception class come from this copy, which must live until the
        // last page is printed. Keeping it in the list with them ensures that.
        std::unique_ptr<TClasse> copie; // the reception class's, holding the pupils listed
    };
    std::vector<RegClassPupils> lists;
    QList<TEleve *> all;
    for (TClasse *classe : selection.classes) {
        RegClassPupils l{classe, classe->IsCodeDASPA(), {}, nullptr};
        QList<TEleve *> pupils;
        if (l.daspa && !selection.pupil) {
            ecole.CopieClasseAvecIntegres(classe, l.copie);
            for (int i = 0; i < l.copie->NbEleves(); ++i)
                pupils << l.copie->GetEleve(i);
        } else {
            pupils = RegPupilsOf(selection, classe);
        }
        // `all` holds the classes' pupils end to end, before any sorting. The start dates are
        // matched back by this order.
        all << pupils;
        l.pupils.resize(size_t(pupils.size()));
        lists.push_back(std::move(l));
        // The entry has been moved into the list, so its pupils are reached through lists.back()
        // and no longer through `l`.
        for (int i = 0; i < pupils.size(); ++i)
            lists.back().pupils[size_t(i)].eleve = pupils.at(i);
    }
    const std::vector<TRegisterPupil> starts = SetRegisterStartDates(ecole, all);
    for (size_t i = 0, k = 0; i < lists.size(); ++i) {
        // k runs on across the classes, in step with the order of `all`. The dates have to be in
        // place before the sort below, which depends on them; sorting one class does not disturb
        // the positions of the next.
        for (TRegisterPupil &p : lists[i].pupils)
            p.start = starts[k++].start;
        SortRegisterPupils(lists[i].pupils, annee);
    }
    if (!selection.pupil)
        PrechargeAbsences(all, first, last);
    prn.SetCopies(1);
    prn.ZoomToWholePage();
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.BeginDoc();
    bool firstClass = true;
    for (const RegClassPupils &l : lists) {
        if (!firstClass)
            prn.NewPage();
        firstClass = false;
        RegAttendanceHeader(prn, *l.classe, first);
        // Pupils on the current page. The height is tested once one has printed, so a page too
        // short for a pupil still takes one instead of showing a header alone. The tolerance of
        // 1e-9 keeps a pupil who ends exactly on the margin.
        int onPage = 0;
        for (const TRegisterPupil &p : l.pupils) {
            TEleve *eleve = p.eleve;
            const TDateTime start = p.start;
            // An integrated newcomer is listed with the reception class, so he is left out of an
            // ordinary one. Pupils entering after the month are left out too, and both still
            // release their absences.
            if ((!l.daspa && eleve->IsIntegre()) || RegMonthIndex(start) > RegMonthIndex(first)) {
                eleve->ReleaseAbsences();
                continue;
            }
            // A page is begun only for a pupil who prints on it: ten a page,
            // fewer when the rows would run past the bottom margin.
            if (onPage == 10 ||
                (onPage > 0 && prn.CurrentY() + RegAttendancePupilHeight(prn, fonts) > prn.PrintableHeight() + 1e-9)) {
                prn.NewPage();
                RegAttendanceHeader(prn, *l.classe, first);
                onPage = 0;
            }
            RegAttendancePupil(prn, fonts, *eleve, start, first, last, l.daspa, annee);
            eleve->ReleaseAbsences();
            ++onPage;
        }
    }
    prn.EndDoc();
    prn.SetTitle(QStringLiteral("Registre de fréquentation"));
    return true;
}

bool PrintAbsenceSummary(TPagePrinter &prn, TEcole &ecole, const QStringList &pupilIds, TDateTime dateFrom,
                         TDateTime dateTo)
{
    // Tested before BeginDoc, so there is no document to close on this way out.
    if (pupilIds.isEmpty()) {
        ShowInfo(kRegAucuneInformation);
        return false;
    }
    RegWaitCursor cursor;
    prn.SetCopies(1);
    prn.ZoomToWholePage();
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.BeginDoc();
    int onPage = 0;
    TEleve *previous = nullptr;
    for (const QString &id : pupilIds) {
        bool ok = false;
        // Text that is no number is looked up as 0; `ok` is tested right after and rejects the
        // result.
        TEleve *eleve = ecole.GetEleveById(id.trimmed().toInt(&ok));
        if (!ok || !eleve)
            continue;
        // The first header waits for a pupil who was found, as it prints his class and option.
        // After that a change of class or sub-class takes a new page, so the identifiers should
        // come grouped by class.
        if (!previous) {
            RegSummaryHeader(prn, *eleve, dateFrom, dateTo);
        } else if (onPage == kRegSummaryPupilsPerPage || eleve->CLASSE_CODE != previous->CLASSE_CODE ||
                   eleve->SOUS_CLASSE != previous->SOUS_CLASSE ||
                   prn.CurrentY() + RegSummaryRowHeight(prn) > prn.PrintableHeight() + 1e-9) {
            prn.NewPage();
            RegSummaryHeader(prn, *eleve, dateFrom, dateTo);
            onPage = 0;
        }
        previous = eleve;
        ++onPage;
        // The first day of the period is included: a pupil who left on that very day has no row,
        // whereas RegLeftBefore would still keep him.
        if (!eleve->DATE_SORTIE.IsZero() && DateOnly(eleve->DATE_SORTIE) <= DateOnly(dateFrom))
            continue;
        // Borrowed from the pupil: the counts below must all be taken before ReleaseAbsences.
        TAbsences &a = *eleve->GetAbsences();
        // Above the row, in the gap before it: 25 pixels under the pen the
        // rule ran through the row's text.
        RegRule(prn, prn.PixelX(0), prn.PixelY(prn.CurrentY()) - 25, prn.PixelX(prn.PrintableWidth()) - 50);
        // The cells follow the header's columns: late arrivals, half-days justified as type 0
        // under sickness, as type 1 under excused, then unjustified and total.
        prn.WriteTableRow({eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM,
                           QString::number(a.CountLateArrivals(dateFrom, dateTo)),
                           QString::number(a.CountHalfDaysJustifiedOfType(0, dateFrom, dateTo)),
                           QString::number(a.CountHalfDaysJustifiedOfType(1, dateFrom, dateTo)),
                           QString::number(a.CountHalfDaysUnjustified(dateFrom, dateTo)),
                           QString::number(a.CountHalfDaysAbsent(dateFrom, dateTo))});
        // The gap in single spacing: with one and a half, 18 pupils ran
        // over the page's bottom and the page printer broke it by itself.
        prn.SetLineSpacing(lsSingle);
        prn.WriteLine(QString());
        prn.WriteLine(QString());
        prn.SetLineSpacing(lsSingleAndAHalf);
        eleve->ReleaseAbsences();
    }
    prn.EndDoc();
    prn.SetTitle(QStringLiteral("Récapitulatif des absences"));
    return true;
}

bool PrintDisciplineRegister(TPagePrinter &prn, TEleve &pupil)
{
    const tAdresseEleve a = pupil.GetAdresse();
    RegIdentity who{pupil.GetNomMajuscule(), pupil.PRENOM,
                    pupil.Classe ? pupil.Classe->GetLibelle() : pupil.CLASSE_CODE};
    // The printer may already carry a handler of the job this register is part of; it is put back
    // on both ways out.
    const auto previousHandler = prn.OnNewPage;
    RegIdentity continued = who;
    continued.second = pupil.GetEtude().ANNEE;
    // The identity is captured by value, so the handler does not depend on this function's
    // variables. Setting it before the first line covers breaks that happen anywhere in the
    // register.
    prn.OnNewPage = [continued](TPagePrinter &printer, int) { RegDisciplineNewPage(printer, continued); };
    prn.SetLineSpacing(lsSingleAndAHalf);
    try {
        RegFont(prn, 12, true);
        prn.WriteLine(QString());
        prn.SetTableGrid(true);
        prn.SetTableFormat(QStringLiteral("^") + RegWidth(prn.PrintableWidth()));
        prn.WriteTableLine(QStringLiteral("REGISTRE DISCIPLINAIRE"));
        RegFont(prn, 10);
        for (int i = 0; i < 3; ++i)
            prn.WriteLine(QString());
        RegFullRule(prn);

        RegIdentityRows(prn, who);
        // Still in the four columns set by RegIdentityRows: the rows of the responsable and the
        // address need that format, and the empty ones serve as spacing.
        prn.WriteTableLine(QStringLiteral("|||"));
        prn.WriteTableRow({QStringLiteral("Responsable :"), a.NOM_RESP + QLatin1Char(' ') + a.PRENOM_RESP,
                           QString(), QString()});
        prn.WriteTableLine(QStringLiteral("|||"));
        prn.WriteTableRow({QStringLiteral("Adresse :"), a.ADRESSE + QStringLiteral(", ") + a.NUMERO,
                           QStringLiteral("Tel Domicile :"), a.TEL_DOMICILE});
        prn.WriteTableRow({QString(), a.CODE_POSTAL + QLatin1Char(' ') + a.LOCALITE, QStringLiteral("Tel Bureau :"),
                           a.TEL_BUREAU});
        prn.WriteLine(QString());
        prn.WriteLine(QString());
        RegFullRule(prn);

        RegDisciplineTableHeader(prn);
        // The facts are read in the register's own order, without sorting here.
        TRegistreDiscipline &registre = *pupil.GetRegistreDiscipline();
        for (int i = 0; i < registre.Count(); ++i) {
            TFaitDiscipline &fait = *registre.GetItem(i);
            // A fact may have no sanction; its cell is then empty.
            const TSanction *sanction = fait.GetSanction();
            prn.WriteTableRow({FormatDateShort(fait.DateFait), RegFactText(fait), fait.NomProfesseur, fait.Local,
                               fait.NumDocument, sanction ? sanction->Libelle : QString()});
            // Never an empty row at the top of a page: the next fact breaks it.
            if (prn.LinesOnPage() >= 10 && i + 1 < registre.Count() &&
                prn.CurrentY() + prn.LineHeight() <= prn.PrintableHeight())
                prn.WriteTableLine(QStringLiteral("|||||"));
        }
    } catch (...) {
        // Without this, an error midway would leave the pupil's heading to be drawn on the pages
        // of whatever prints next.
        prn.OnNewPage = previousHandler;
        throw;
    }
    // The continuation pages are the register's: a letter printed after it in
    // the same job breaks its pages without them.
    prn.OnNewPage = previousHandler;
    prn.SetTitle(QStringLiteral("Dossier disciplinaire"));
    return true;
}
