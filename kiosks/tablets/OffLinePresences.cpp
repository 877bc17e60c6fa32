/*
 * Keeps the attendance marks taken on a tablet, one per pupil, day and period, and brings them
 * into the school's absence registers. TOffLineAllPresences loads its file whole or raises, is
 * changed in memory through SetPresence, and reaches the disk only when SaveToFile is called. The
 * period settings are read from the workstation as rising start times, which QuellePeriode needs
 * to find the current period. ImportePresencesHorsLigne reads the same kind of file, stores what
 * the year accepts in one transaction, and leaves only the refused marks in the file.
 */
#include "kiosks/tablets/OffLinePresences.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/WorkstationSettings.h"
#include "core/base/DateRoutines.h"
#include "core/base/Folders.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TFileTable.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <limits>

namespace {

// The reading constructor looks fields up by these names, while SaveToFile sets them by position.
const QString kChampEleve = QStringLiteral("ELEVEID");
const QString kChampDate = QStringLiteral("DATE");
const QString kChampPeriode = QStringLiteral("PERIODE");
const QString kChampCode = QStringLiteral("TYPEABSENCE");

QString PresencesNomFichier(const QString &fichier)
{
    return QFileInfo(fichier).fileName();
}

// "hh:mm" as minutes of the day; -1 for anything else.
int PresencesMinutes(const QString &heure)
{
    // Accepts one or two digits for the hour but two for the minutes: "8:25" gives 8 * 60 + 25 =
    // 505, while "8:5" and "24:00" give -1.
    static const QRegularExpression forme(QStringLiteral("^([01]?\\d|2[0-3]):([0-5]\\d)$"));
    const QRegularExpressionMatch m = forme.match(heure.trimmed());
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

QString PresencesLigneRejet(int eleveId, TDateTime date, int periode, const QString &raison)
{
    // The last three texts go in through a single arg call, so a percent sign inside raison is not
    // taken for a place marker.
    return QStringLiteral("Élève %1 le %2, %3 : %4")
        .arg(eleveId)
        .arg(date.ToDate().toString(QStringLiteral("dd/MM/yyyy")), LibellePeriodeTablette(periode), raison);
}

// The period's entry of that day, null when the day has no row.
THeureAbsence *PresencesEntree(TAbsences *registre, TDateTime date, int periode)
{
    TJourAbsence *jour = registre->GetDay(date);
    return jour ? jour->GetItem(periode) : nullptr;
}

} // namespace

QString DossierPresenceTablette()
{
    return GetTabletsFolder();
}

QString FichierEcolePresenceTablette()
{
    // Both file paths are built on DossierPresenceTablette, so the school file and the marks
    // always lie in the same folder.
    return QDir(DossierPresenceTablette()).filePath(kHorsLigneFichier);
}

QString FichierPresencesTablette()
{
    return QDir(DossierPresenceTablette()).filePath(kPresencesFichier);
}

void AjouteChampsPresences(TFileTable &table)
{
    // SaveToFile writes to positions 0 to 3 in this order; a field inserted in the middle would
    // shift its values.
    table.AddField(kChampEleve, TFieldType::ftInteger);
    table.AddField(kChampDate, TFieldType::ftDateTime);
    table.AddField(kChampPeriode, TFieldType::ftInteger);
    table.AddField(kChampCode, TFieldType::ftInteger);
}

QString TextePresence(int code)
{
    switch (code) {
    case kPresencePresent:
        return QStringLiteral("Présent");
    case kPresenceAbsent:
        return QStringLiteral("Absent");
    case kPresenceRetard:
        return QStringLiteral("Retard");
    default:
        // kPresenceAucune and unknown codes give an empty text.
        return QString();
    }
}

QColor CouleurPresence(int code)
{
    switch (code) {
    case kPresencePresent:
        return QColor(146, 177, 237);
    case kPresenceAbsent:
        return QColor(215, 0, 0);
    case kPresenceRetard:
        return QColor(198, 0, 0);
    default:
        // An invalid colour, which the caller can tell by isValid() before painting.
        return QColor();
    }
}

// The time of day is cut off here because Find compares days for equality; a mark that kept its
// time would not be found again.
TOffLinePresence::TOffLinePresence(int eleveId, int code, int periode, TDateTime date)
    : ELEVEID(eleveId), DATE(DateOnly(date)), PERIODE(periode), Code(code)
{
}

int TOffLinePresence::NextCode()
{
    // One step up at each call, back to kPresenceAucune after kPresenceRetard. A code outside the
    // range also starts again from kPresenceAucune.
    Code = Code >= kPresenceRetard || Code < kPresenceAucune ? kPresenceAucune : Code + 1;
    return Code;
}

TOffLineAllPresences::TOffLineAllPresences() = default;

TOffLineAllPresences::TOffLineAllPresences(const QString &fichier)
{
    const QString nom = PresencesNomFichier(fichier);
    TFileTable table;
    AjouteChampsPresences(table);
    try {
        // A first start creates an empty file and its folder at once, so a folder that cannot be
        // written shows up now and not after marks have been taken.
        if (!QFileInfo::exists(fichier)) {
            QDir().mkpath(QFileInfo(fichier).absolutePath());
            table.SaveToFile(fichier);
            return;
        }
        table.LoadFromFile(fichier);
    } catch (const Exception &e) {
        throw EPresencesHorsLigne(e.Message());
    }
    QSet<QString> vus;
    for (int r = 0; r < table.RecordCount(); ++r) {
        // Builds the exception and leaves the throw to the caller. Records are counted from 1 in
        // the message, so r = 0 reads "enregistrement 1". As this is a constructor, a throw leaves
        // no half-filled list behind.
        const auto refuse = [&](const QString &raison) {
            return EPresencesHorsLigne(QStringLiteral("Le fichier « %1 », enregistrement %2 : %3 ; rien n'en a été lu, "
                                                      "il est gardé tel quel.")
                                           .arg(nom)
                                           .arg(r + 1)
                                           .arg(raison));
        };
        // Tested before the conversions, so an empty field is reported as empty and not as a wrong
        // value.
        if (table.IsNull(r, kChampEleve) || table.IsNull(r, kChampDate) || table.IsNull(r, kChampPeriode) ||
            table.IsNull(r, kChampCode))
            throw refuse(QStringLiteral("un champ est vide"));
        // Checked whole before any cut to int: a value past an int would
        // otherwise wrap round to another pupil, period or code.
        const qint64 eleve = VariantConv::ToInteger(table.Value(r, kChampEleve));
        const TDateTime date = table.AsDateTime(r, kChampDate);
        const qint64 periode = VariantConv::ToInteger(table.Value(r, kChampPeriode));
        const qint64 code = VariantConv::ToInteger(table.Value(r, kChampCode));
        if (eleve <= 0 || eleve > std::numeric_limits<int>::max())
            throw refuse(QStringLiteral("élève %1 inconnu").arg(eleve));
        if (!date.InRange() || date.IsZero())
            throw refuse(QStringLiteral("date incorrecte"));
        // Period 0, a mark taken outside the periods, can be loaded here; the import is what
        // refuses it.
        if (periode < 0 || periode > kPeriodesMax)
            throw refuse(QStringLiteral("période %1 en dehors des périodes de cours").arg(periode));
        if (code < kPresenceAucune || code > kPresenceRetard)
            throw refuse(QStringLiteral("code de présence %1 inconnu").arg(code));
        // The key uses the day without its time, so two marks at 08:10 and 14:00 for one period
        // count as the same. The slashes keep pupil 1 with 12 apart from pupil 11 with 2.
        const QString cle = QStringLiteral("%1/%2/%3").arg(eleve).arg(DateOnly(date).Value()).arg(periode);
        if (vus.contains(cle))
            throw refuse(
                QStringLiteral("l'élève %1 a déjà une présence pour ce jour et cette période").arg(eleve));
        vus.insert(cle);
        m_presences.push_back(std::make_unique<TOffLinePresence>(int(eleve), int(code), int(periode), date));
    }
}

TOffLinePresence *TOffLineAllPresences::Find(int eleveId, int periode, TDateTime date) const
{
    // Any moment of the day finds the mark, since stored dates have already lost their time.
    const TDateTime jour = DateOnly(date);
    for (const auto &p : m_presences)
        if (p->ELEVEID == eleveId && p->PERIODE == periode && p->DATE == jour)
            return p.get();
    return nullptr;
}

TOffLinePresence *TOffLineAllPresences::SetPresence(const TOffLinePresence &presence)
{
    // Changes the code of an existing mark instead of adding a second one: a duplicate key in the
    // saved file would make the next load refuse it whole.
    if (TOffLinePresence *p = Find(presence.ELEVEID, presence.PERIODE, presence.DATE)) {
        p->Code = presence.Code;
        return p;
    }
    m_presences.push_back(std::make_unique<TOffLinePresence>(presence));
    // The pointer stays valid while the list grows, because the vector moves the owning pointers
    // and not the marks.
    return m_presences.back().get();
}

void TOffLineAllPresences::SaveToFile(const QString &fichier) const
{
    TFileTable table;
    AjouteChampsPresences(table);
    // The table is built afresh from the list, so what is saved replaces the former content. Marks
    // set back to kPresenceAucune are written too.
    for (const auto &p : m_presences) {
        table.Append();
        table.SetValue(0, p->ELEVEID);
        table.SetValue(1, p->DATE.ToDate());
        table.SetValue(2, p->PERIODE);
        table.SetValue(3, p->Code);
        table.Post();
    }
    QDir().mkpath(QFileInfo(fichier).absolutePath());
    table.SaveToFile(fichier);
}

TReglagesPeriodes LitReglagesPeriodes()
{
    TReglagesPeriodes r;
    // Only a conversion error is reworded, to name the setting at fault; other exceptions pass
    // through unchanged.
    const auto entier = [](const QString &nom) {
        try {
            return ReadRegistryInteger(nom);
        } catch (const EConvertError &) {
            throw EPresencesHorsLigne(
                QStringLiteral("La valeur « %1 » du poste n'est pas un nombre : la tablette ne peut pas démarrer.")
                    .arg(nom));
        }
    };
    r.annee = entier(kHorsLigneAnnee);
    const int n = entier(kReglageNbPeriodes);
    // Checked before the loop, which would otherwise read as many settings as a wrong count asks
    // for.
    if (n < 0 || n > kPeriodesMax)
        throw EPresencesHorsLigne(QStringLiteral("La valeur « %1 » du poste vaut %2 : elle doit être comprise entre 0 "
                                                 "et %3. La tablette ne peut pas démarrer.")
                                      .arg(kReglageNbPeriodes)
                                      .arg(n)
                                      .arg(kPeriodesMax));
    // One below midnight, so a first period at 00:00 is accepted.
    int avant = -1;
    for (int k = 1; k <= n; ++k) {
        const QString nom = kReglagePeriode + QString::number(k);
        const QString heure = ReadRegistryString(nom).trimmed();
        const int minutes = PresencesMinutes(heure);
        if (minutes < 0)
            throw EPresencesHorsLigne(QStringLiteral("La valeur « %1 » du poste (« %2 ») n'est pas une heure de la "
                                                     "forme 08:25. La tablette ne peut pas démarrer.")
                                          .arg(nom, heure));
        // Strictly rising times are what lets QuellePeriode stop at the first start still to come.
        if (minutes <= avant)
            throw EPresencesHorsLigne(QStringLiteral("La valeur « %1 » du poste (%2) ne vient pas après la période "
                                                     "précédente. La tablette ne peut pas démarrer.")
                                          .arg(nom, heure));
        avant = minutes;
        // Written back with two digits each: "8:05" is read as 485 minutes and kept as "08:05".
        r.heures << QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10,
                                                                                          QLatin1Char('0'));
    }
    return r;
}

bool EcritReglagesPeriodes(const QStringList &heures)
{
    // Returns at the first failed write, so a false answer can leave the settings partly changed.
    if (!WriteRegistryInteger(kReglageNbPeriodes, int(heures.size())))
        return false;
    for (int k = 0; k < heures.size(); ++k)
        if (!WriteRegistryString(kReglagePeriode + QString::number(k + 1), heures.at(k)))
            return false;
    // Values of an earlier, longer day would read as periods of this one.
    auto cle = UserRegistryKey();
    // With 6 periods, the values numbered 7 and above are removed. A name whose ending is not a
    // number converts to 0 and is kept.
    for (const QString &nom : cle->childKeys())
        if (nom.startsWith(kReglagePeriode) && nom.mid(kReglagePeriode.size()).toInt() > heures.size())
            cle->remove(nom);
    // QSettings reports write errors through status(), which is only meaningful here once sync()
    // has pushed the changes out.
    cle->sync();
    return cle->status() == QSettings::NoError;
}

int QuellePeriode(const QStringList &heures, TDateTime moment)
{
    const QTime t = moment.ToTime();
    // Seconds are dropped, so a period begins with its full minute.
    const int maintenant = t.hour() * 60 + t.minute();
    int periode = 0;
    for (int k = 0; k < heures.size(); ++k) {
        const int debut = PresencesMinutes(heures.at(k));
        // With starts at 08:25, 09:15 and 10:20, a moment of 09:30 is 570 minutes: 505 and 555
        // have passed, 620 has not, so the answer is 2. Before the first start it is 0, and after
        // the last start it stays on the last period, since no end time is known.
        if (debut < 0 || debut > maintenant)
            break;
        periode = k + 1;
    }
    return periode;
}

QString LibellePeriodeTablette(int periode)
{
    if (periode <= 0)
        return QStringLiteral("Aucune période");
    return QString::number(periode) + (periode == 1 ? QStringLiteral("re heure") : QStringLiteral("e heure"));
}

TImportPresences ImportePresencesHorsLigne(TEcole *ecole, const QString &fichier, const QString &codeUser)
{
    ExigeDroit({.Module = ModuleDroit::Absences});
    TImportPresences bilan;
    // Tested before the constructor below, which would create the missing file.
    if (!QFileInfo::exists(fichier))
        return bilan;
    // Read outside the try block: a file that is refused raises before a transaction is opened or
    // a register touched.
    const TOffLineAllPresences presences(fichier);
    // Collects the refused marks, which become the new content of the file.
    TOffLineAllPresences restent;
    QSet<TEleve *> touches;
    try {
        TSaveTransaction transaction;
        for (int i = 0; i < presences.Count(); ++i) {
            const TOffLinePresence &p = *presences.Get(i);
            // A mark that was cycled back to nothing has nothing to store. It is counted as
            // ignored and leaves the file.
            if (p.Code == kPresenceAucune) {
                ++bilan.ignores;
                continue;
            }
            // Refusing does two things together: the line for the user, and the mark kept for a
            // later import. Ignored marks get neither.
            const auto rejette = [&](const QString &raison) {
                bilan.rejets << PresencesLigneRejet(p.ELEVEID, p.DATE, p.PERIODE, raison);
                restent.SetPresence(p);
            };
            TEleve *eleve = ecole->GetEleveById(p.ELEVEID);
            if (!eleve) {
                rejette(QStringLiteral("élève inconnu dans l'année %1").arg(ecole->AnneeScolaire));
                continue;
            }
            // A TOTPERIODE of 0 sets no upper limit. Period 0 is refused in either case.
            if (p.PERIODE < 1 || (GlobalParams.TOTPERIODE > 0 && p.PERIODE > GlobalParams.TOTPERIODE)) {
                rejette(QStringLiteral("la période se situe en dehors des périodes de cours"));
                continue;
            }
            if (!IsDateWithinSchoolYear(ecole->AnneeScolaire, p.DATE)) {
                rejette(QStringLiteral("la date se situe en dehors de l'année scolaire"));
                continue;
            }
            // Noted before the register is fetched, so the handler below also releases it when one
            // of the following calls raises.
            touches.insert(eleve);
            TAbsences *registre = eleve->GetAbsences();
            // Ignored and not refused, as trying the same day again later would bring nothing.
            if (registre->IsNoSchoolDay(kSelPeriode, p.PERIODE, p.DATE)) {
                ++bilan.ignores;
                continue;
            }
            const THeureAbsence *h = PresencesEntree(registre, p.DATE, p.PERIODE);
            // A kPresent entry without justification counts as empty: it says that nothing was
            // recorded, not that the pupil was seen.
            const bool vide = !h || (h->Type == kPresent && !h->Justificatif);
            if (p.Code == kPresencePresent) {
                // As the desk scanning: a presence is the default model's
                // justification on the period.
                if (h && h->Type == kPresent && h->Justificatif) {
                    ++bilan.ignores;
                    continue;
                }
                TModeleJustificatifs *modeles = ecole->GetModeleJustificatifs();
                TModeleJustificatif *modele = modeles ? modeles->GetDefault() : nullptr;
                // The mark stays in the file and can be taken by a later import, once a default
                // model exists.
                if (!modele) {
                    rejette(QStringLiteral("aucun justificatif de présence n'a été défini dans le système"));
                    continue;
                }
                TJustificatifAbsence *j = registre->NewJustificatif(modele, 0, QString(), codeUser);
                // Reached also when the period holds an absence or a late mark, since only an
                // already justified presence was skipped above. The other branch differs: it
                // leaves existing marks alone.
                registre->AddAbsence(kSelPeriode, p.PERIODE, p.DATE, p.DATE, kPresent, j, TDateTime(), 0);
            } else {
                // A mark already there (the office's, or this file's own
                // earlier import) is left as it is.
                if (!vide) {
                    ++bilan.ignores;
                    continue;
                }
                // Only two codes can arrive here: the reading constructor checked the range, and
                // the two others were handled above.
                const int type = p.Code == kPresenceAbsent ? kAbsent : kRetard;
                registre->AddAbsence(kSelPeriode, p.PERIODE, p.DATE, p.DATE, type, nullptr, TDateTime(), 0);
            }
            ++bilan.enregistres;
        }
        // Committed before the file is touched, so a failed commit leaves its marks for another
        // try. If rewriting the file fails after this, the next import meets the stored marks and
        // ignores them.
        transaction.Commit();
    } catch (...) {
        // Nothing of the file is stored: the registers read again what is.
        for (TEleve *eleve : touches)
            eleve->ReleaseAbsences();
        throw;
    }
    // What the year could not take stays for a later import; the rest is
    // stored and leaves the file.
    if (restent.Count() > 0)
        restent.SaveToFile(fichier);
    else
        QFile::remove(fichier);
    // The counts cover the marks read: each one is either stored, ignored or listed among the
    // refused.
    return bilan;
}
