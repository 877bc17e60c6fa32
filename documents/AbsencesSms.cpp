/*
 * Finds the pupils absent or late without justification at chosen hours of a day and words the SMS
 * and the log entry about them. LitAbsencesSmsJour gives each pupil an hours text made by
 * TexteHeuresSms; that text later travels through TMessageAbsenceSms to PhraseHeuresSms, which
 * recognises a full day or half day by comparing strings. The labels and their ", " separator are
 * therefore shared by the reading and the wording, and must change together. Apart from the
 * reading of the marks and numbers, the functions only build text and keep no state.
 */
#include "documents/AbsencesSms.h"

#include "absences/Class_Absences.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"

#include <QStringList>

QString LibelleHeureSms(int heure)
{
    return heure == 1 ? QStringLiteral("1re") : QString::number(heure) + QLatin1Char('e');
}

QString TexteHeuresSms(const std::vector<int> &heures)
{
    QStringList labels;
    for (int h : heures)
        labels << LibelleHeureSms(h);
    return labels.join(QStringLiteral(", "));
}

// Bits are read from the lowest up, so the hours come out in ascending order.
QString TexteHeuresSms(const THeuresSms &heures)
{
    std::vector<int> liste;
    for (int h = 0; h < int(heures.size()); ++h)
        if (heures.test(size_t(h)))
            liste.push_back(h);
    return TexteHeuresSms(liste);
}

QString NomJourSms(TDateTime date)
{
    static const char *const jours[] = {"dimanche", "lundi",    "mardi", "mercredi",
                                        "jeudi",    "vendredi", "samedi"};
    // WeekDayOf counts from 1 for Sunday: 1 gives index 0, "dimanche", and 7 gives index 6,
    // "samedi".
    return QString::fromLatin1(jours[(WeekDayOf(date) - 1) % 7]);
}

std::map<int, TAbsenceSmsJour> LitAbsencesSmsJour(TDateTime date, TTypeAbsenceSms type,
                                                  const THeuresSms &heures)
{
    std::map<int, TAbsenceSmsJour> jour;
    const auto periodes =
        PeriodesNonJustifieesDuJour(date, type == TTypeAbsenceSms::Absence ? kAbsent : kRetard);
    for (const auto &[eleveId, liste] : periodes) {
        // The range is checked before test(), which throws for a position outside the bitset. A
        // pupil with no hour left gets no entry at all.
        std::vector<int> gardees;
        for (int p : liste)
            if (p >= 0 && p < int(heures.size()) && heures.test(size_t(p)))
                gardees.push_back(p);
        if (!gardees.empty())
            jour[eleveId].Heures = TexteHeuresSms(gardees);
    }
    if (jour.empty())
        return jour;
    // The numbers of the pupils marked that day, in one read.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVE_ID, TEL_SMS, RESPONSABLE2_TELEPHONE1, RESPONSABLE2_TELEPHONE2, "
        "RESPONSABLE2_TELEPHONE3, "
        "FLG_RESPONSABLE2_SMS_TEL1, FLG_RESPONSABLE2_SMS_TEL2, FLG_RESPONSABLE2_SMS_TEL3 FROM ADRESSE "
        "WHERE ELEVE_ID IN (SELECT ELEVE_ID FROM ABSENCES WHERE DATE_ABS >= :dDebut AND DATE_ABS < :dFin)"));
    // From midnight up to, but not including, the next midnight, so a mark that carries a time of
    // day is still found.
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(date));
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(DateOnly(date) + 1);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const auto it = jour.find(q.Fields(0).AsInteger());
        // The statement returns pupils with any mark that day, whatever its kind or hour; those
        // not kept above are skipped here.
        if (it == jour.end())
            continue;
        it->second.TelSms = q.Fields(1).AsString().trimmed();
        // The second responsable's rule: the last phone flagged for SMS that
        // holds a number.
        for (int n = 3; n >= 1; --n) {
            // For n = 3 these are field 4, the third phone, and field 7, its flag; for n = 1 they
            // are fields 2 and 5.
            const QString tel = q.Fields(1 + n).AsString();
            if (q.Fields(4 + n).AsString().trimmed().toInt() == 1 && !IsBlank(tel)) {
                it->second.TelSmsResponsable2 = tel.trimmed();
                break;
            }
        }
    }
    return jour;
}

QString PhraseHeuresSms(const QString &heures, bool fournisseurs)
{
    if (fournisseurs) {
        // Builds the exact text of a run of hours. "1re, 2e, 3e, 4e, 5e" is the whole morning;
        // with one hour missing the texts differ and the hours are listed instead.
        auto suite = [](int de, int a) {
            std::vector<int> h;
            for (int i = de; i <= a; ++i)
                h.push_back(i);
            return TexteHeuresSms(h);
        };
        if (heures == suite(1, 9))
            return QStringLiteral("toute la journée.");
        if (heures == suite(1, 5))
            return QStringLiteral("toute la matinée.");
        if (heures == suite(6, 9))
            return QStringLiteral("tout l'après-midi.");
    }
    // Without a comma there is a single hour, since the labels themselves never contain one.
    if (!heures.contains(QLatin1Char(',')))
        return QStringLiteral("à la ") + heures + QStringLiteral(" heure de cours");
    return QStringLiteral("aux heures de cours suivantes : ") + heures + QStringLiteral(" heure");
}

QString MessageAbsenceSms(const TMessageAbsenceSms &m, bool fournisseurs, int smsAbs)
{
    const QString nom = fournisseurs && smsAbs != 0
                            ? m.NomMajuscule + QLatin1Char(' ') + m.Prenom + QLatin1Char(' ') + m.Classe
                            : m.Prenom;
    // Any code other than 1 takes the feminine form.
    const bool garcon = m.Sexe == 1;
    QString verbe;
    if (m.Type == TTypeAbsenceSms::Absence)
        verbe = garcon ? QStringLiteral(" s'est absenté ") : QStringLiteral(" s'est absentée ");
    else
        verbe = garcon ? QStringLiteral(" s'est présenté en retard ")
                       : QStringLiteral(" s'est présentée en retard ");
    const QString jour = QStringLiteral("ce ") + NomJourSms(m.Date) + QLatin1Char(' ') +
                         FormatDayMonthLong(m.Date) + QLatin1Char(' ');
    return nom + verbe + jour + PhraseHeuresSms(m.Heures, fournisseurs);
}

QString JournalAbsenceSms(TTypeAbsenceSms type, TDateTime date, const QString &heures)
{
    return (type == TTypeAbsenceSms::Absence ? QStringLiteral("Absence aux heures de cours du ")
                                             : QStringLiteral("Retard aux heures de cours du ")) +
           NomJourSms(date) + QLatin1Char(' ') + FormatDayMonthLong(date) + QStringLiteral(" : ") + heures +
           QStringLiteral(" heure");
}
