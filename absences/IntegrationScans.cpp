/*
 * Writes scanned rows into the pupils' absence registers, the entry and exit register and the
 * midday records, and reports the outcome in each row's state and remark. IntegrateScans walks the
 * rows in order, IntegreAvecQuestions checks the date and opens the batch transaction, and
 * IntegreLigne picks the write from the row's hour and type. A failing batch is rolled back and
 * its rows are replayed one by one. Registers are read ahead in windows and released once enough
 * pupils have been touched. Both steps rely on m_rows, m_ligne and m_touches, so m_ligne must
 * point at the current row before either runs.
 */
#include "absences/IntegrationScans.h"

#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesMidi.h"
#include "absences/Class_EntreeSortie.h"
#include "absences/RepasScans.h"
#include "core/SaveTransaction.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// Number of distinct pupils tracked before their registers are released. PrechargeFenetre uses the
// same limit to predict that release.
constexpr int kMaxElevesTouches = 40;

TDateTime HeureDeLigneScan(const QString &texte)
{
    // Texts that are not a time, such as "Midi" or a period number, give an empty TDateTime rather
    // than an error.
    const QTime t = QTime::fromString(texte, QStringLiteral("hh:mm"));
    return t.isValid() ? TDateTime::EncodeTime(t.hour(), t.minute(), 0) : TDateTime();
}

} // namespace

TIntegrationScans::TIntegrationScans(TEcole *ecole, const QString &codeUser)
    : m_ecole(ecole), m_codeUser(codeUser),
      m_entreeSortie(std::make_unique<TEntreeSortie>(GlobalParams.TOTPERIODE, DateOnly(Clock::Now()))),
      m_periodes(std::make_unique<TPeriodeCours>())
{
}

// Defined here, where TEntreeSortie and TPeriodeCours are complete types, as deleting them through
// their owning pointers requires.
TIntegrationScans::~TIntegrationScans() = default;

// May release the registers of the whole school, so the Add methods call it before they fetch the
// pupil's TAbsences.
void TIntegrationScans::GardeMemoireBornee(TEleve *eleve)
{
    // The size is tested before membership: with 40 pupils tracked, the next call releases even if
    // its pupil is one of them. PrechargeFenetre stops its window on the same condition.
    if (m_touches.size() >= kMaxElevesTouches) {
        m_ecole->ReleaseAbsencesEleves();
        m_touches.clear();
        // Must follow the clear, because the window is computed from m_touches. It starts at
        // m_ligne, so the current row's register is read again too.
        PrechargeFenetre();
    }
    if (!m_touches.contains(eleve))
        m_touches.append(eleve);
}

// True for the rows that reach GardeMemoireBornee, through AddPresencePeriode or AddRetard. It
// must stay in step with IntegreLigne, where "Midi" and "Repas" are handled before the type is
// looked at.
bool TIntegrationScans::CompteLigne(const TLigneScan &row)
{
    if (row.Heure == QLatin1String("Midi") || row.Heure == QLatin1String("Repas"))
        return false;
    return row.Type.startsWith(QStringLiteral("Retard")) || row.Type == QStringLiteral("Présence");
}

// Tells whether integrating the row needs the pupil's absence register. Entries and the two midday
// types go to the entry and exit register alone, so they are left out.
bool TIntegrationScans::LitRegistre(const TLigneScan &row) const
{
    if (!row.Eleve || row.Jour.IsZero() || !IsDateInSchoolYear(m_ecole->AnneeScolaire, row.Jour))
        return false;
    return CompteLigne(row) || row.Type == QLatin1String("Absence") || row.Type == QLatin1String("Sortie") ||
           row.Type.startsWith(QLatin1String("Sortie H"));
}

void TIntegrationScans::PrechargeFenetre()
{
    if (!m_rows)
        return;
    // The registers the next rows will use until the next release, read in
    // a few statements instead of one a pupil.
    constexpr qsizetype kMaxFenetre = 200;
    QList<TEleve *> eleves;
    QSet<TEleve *> vus;
    // A copy of the tracked pupils, advanced row by row to foresee where the next release will
    // fall without changing m_touches.
    QSet<TEleve *> touches(m_touches.cbegin(), m_touches.cend());
    TDateTime debut, fin;
    for (size_t i = static_cast<size_t>(m_ligne); i < m_rows->size(); ++i) {
        const TLigneScan &r = (*m_rows)[i];
        if (!LitRegistre(r))
            continue;
        if (CompteLigne(r)) {
            // That row releases the registers (GardeMemoireBornee).
            if (touches.size() >= kMaxElevesTouches)
                break;
            touches.insert(r.Eleve);
        }
        // Only distinct pupils count towards the window limit. Another row of a known pupil can
        // still widen the dates.
        if (!vus.contains(r.Eleve)) {
            if (eleves.size() >= kMaxFenetre)
                break;
            vus.insert(r.Eleve);
            eleves.append(r.Eleve);
        }
        // One date range serves the whole window, from the earliest to the latest day met,
        // whichever pupil each day belongs to.
        debut = debut.IsZero() || r.Jour < debut ? r.Jour : debut;
        fin = r.Jour > fin ? r.Jour : fin;
    }
    PrechargeAbsencesEleves(eleves, debut, fin);
}

void TIntegrationScans::PrechargeEntreesFenetre()
{
    if (!m_rows)
        return;
    // Whether the next pupils entered today already, read a few statements
    // for all instead of a look-up before each entry.
    constexpr qsizetype kMaxEntrees = 200;
    QList<int> ids;
    for (size_t i = static_cast<size_t>(m_ligne); i < m_rows->size() && ids.size() < kMaxEntrees; ++i) {
        const TLigneScan &r = (*m_rows)[i];
        // The same conditions as the branch of IntegreLigne that calls AddEntree, so only pupils
        // who will be entered are looked up.
        if (r.Eleve && r.Type == QStringLiteral("Entrée") && r.Heure != QLatin1String("Midi") &&
            r.Heure != QLatin1String("Repas") && !m_entreesLues.contains(r.Eleve->ELEVE_ID)) {
            // Marked while collecting, so a pupil scanned twice is asked for once and later
            // windows skip the pupil.
            m_entreesLues.insert(r.Eleve->ELEVE_ID);
            ids.append(r.Eleve->ELEVE_ID);
        }
    }
    m_entreeSortie->PrechargeEntrees(ids);
}

// Remembers the result for each distinct text, unreadable ones included, since many rows carry the
// same time.
TDateTime TIntegrationScans::HeureDeLigne(const QString &texte)
{
    const auto it = m_heures.constFind(texte);
    if (it != m_heures.cend())
        return *it;
    const TDateTime heure = HeureDeLigneScan(texte);
    m_heures.insert(texte, heure);
    return heure;
}

void TIntegrationScans::AddPresencePeriode(int periode, TEleve *eleve, TDateTime date)
{
    GardeMemoireBornee(eleve);
    TAbsences *absences = eleve->GetAbsences();
    // On a period without school nothing is written, yet the caller still marks the row as done.
    if (absences->IsNoSchoolDay(0, periode, date))
        return;
    TModeleJustificatif *modele = m_ecole->GetModeleJustificatifs()->GetDefault();
    if (!modele) {
        ShowError(QStringLiteral("Aucun justificatif de présence n'a été défini dans le système"));
        return;
    }
    TJustificatifAbsence *j = absences->NewJustificatif(modele, 0, QString(), m_codeUser);
    absences->AddAbsence(0, periode, date, date, kPresent, j, TDateTime(), 0);
}

int TIntegrationScans::AddRetard(TEleve *eleve, bool justifie, TDateTime heure, TDateTime date)
{
    GardeMemoireBornee(eleve);
    const int c = m_periodes->GetPeriodeCourante(heure);
    // GetPeriodeCourante returns 0 when the time falls in no period, and the row is then refused
    // with a message.
    if (c == 0)
        return kRetardHorsPeriodes;
    TAbsences *absences = eleve->GetAbsences();
    if (TJourAbsence *day = absences->GetDay(date)) {
        if (const THeureAbsence *h = day->GetItem(c)) {
            // Only three situations may be overwritten by a late arrival: an unjustified absence,
            // an unjustified presence, and a justified presence that carries a teacher. A second
            // late scan in the same period therefore changes nothing, and the first arrival time
            // stays.
            const bool absentSansJustif = h->Type == kAbsent && !h->Justificatif;
            const bool libreSansJustif = h->Type == kPresent && !h->Justificatif;
            const bool libreJustifProf = h->Type == kPresent && h->Justificatif && h->ProfId != 0;
            if (!absentSansJustif && !libreSansJustif && !libreJustifProf)
                return kRetardRienAFaire;
        }
    }
    if (absences->IsNoSchoolDay(0, c, date))
        return kRetardRienAFaire;
    TJustificatifAbsence *j = nullptr;
    if (justifie) {
        TModeleJustificatif *modele = m_ecole->GetModeleJustificatifs()->GetDefautRetard();
        // Looked up only once a write is certain, so a missing model does not refuse a row that
        // had nothing to record.
        if (!modele)
            return kRetardSansJustificatif;
        j = absences->NewJustificatif(modele, 0, QString(), m_codeUser);
    }
    absences->AddAbsence(0, c, date, date, kRetard, j, heure, 0);
    return kRetardEnregistre;
}

void TIntegrationScans::AddAbsencePeriode(TEleve *eleve, TDateTime date, TDateTime heure)
{
    TAbsences *absences = eleve->GetAbsences();
    if (absences->IsNoSchoolDay(0, 0, date))
        return;
    const int c = m_periodes->GetPeriodeCourante(heure);
    if (c == 0 || c > GlobalParams.TOTPERIODE)
        return;
    TJourAbsence *day = absences->GetDay(date);
    const THeureAbsence *h = day ? day->GetItem(c) : nullptr;
    // Fills a day that has no entry yet, or a period that is present without justification. Late
    // arrivals, existing absences and justified presences are left as they are.
    if (!day || (h && h->Type == kPresent && !h->Justificatif))
        absences->AddAbsence(0, c, date, date, kAbsent, nullptr, TDateTime(), 0);
}

void TIntegrationScans::AddAbsenceDemiJour(TEleve *eleve, TDateTime date, TDateTime heure)
{
    TAbsences *absences = eleve->GetAbsences();
    if (absences->IsNoSchoolDay(0, 0, date))
        return;
    const int c = m_periodes->GetPeriodeCourante(heure);
    // Marks one half-day absent. The selection (1 for the morning, 2 for the afternoon) is used
    // only when the day does not exist yet; otherwise the periods are handled one by one.
    const auto demiJour = [&](int selection, int premiere, int derniere) {
        TJourAbsence *day = absences->GetDay(date);
        if (!day) {
            absences->AddAbsence(selection, 0, date, date, kAbsent, nullptr, TDateTime(), 0);
            return;
        }
        for (int p = premiere; p <= derniere; ++p) {
            // Fetched again on each pass, so that the test sees the day as it stands after the
            // previous AddAbsence.
            day = absences->GetDay(date);
            const THeureAbsence *h = day ? day->GetItem(p) : nullptr;
            if (!day || (h && h->Type == kPresent && !h->Justificatif))
                absences->AddAbsence(0, p, date, date, kAbsent, nullptr, TDateTime(), 0);
        }
    };
    // The scan's time picks the half-day, and the whole half is then marked. With a morning of 1
    // to 4 and an afternoon of 5 to 8, a scan in period 6 covers 5 to 8, and a time outside the
    // periods marks nothing.
    if (c >= 1 && c <= GlobalParams.ABS_AM_FIN)
        demiJour(1, 1, GlobalParams.ABS_AM_FIN);
    if (c >= GlobalParams.ABS_PM_DEB && c <= GlobalParams.TOTPERIODE)
        demiJour(2, GlobalParams.ABS_PM_DEB, GlobalParams.TOTPERIODE);
}

void TIntegrationScans::AddSortiePeriode(int periode, TEleve *eleve, TDateTime heure, TDateTime date)
{
    const int c = periode;
    // Also stops a time outside the periods and a "Sortie H" type without a readable number, since
    // both arrive as 0.
    if (c <= 0 || c > GlobalParams.TOTPERIODE)
        return;
    TAbsences *absences = eleve->GetAbsences();
    if (TJourAbsence *day = absences->GetDay(date)) {
        const THeureAbsence *h = day->GetItem(c);
        // A presence that already has a justification is kept, so scanning the same exit twice
        // does not replace the first one.
        if (h && h->Type == kPresent && h->Justificatif)
            return;
    }
    if (absences->IsNoSchoolDay(0, c, date))
        return;
    TModeleJustificatif *modele = m_ecole->GetModeleJustificatifs()->GetDefautLicenciement();
    if (!modele)
        return;
    TJustificatifAbsence *j = absences->NewJustificatif(modele, 0, QString(), m_codeUser);
    // An exit is stored as a justified presence with its time, not as an absence.
    absences->AddAbsence(0, c, date, date, kPresent, j, heure, 0);
}

void TIntegrationScans::AddSortie(TEleve *eleve, TDateTime heure, TDateTime date)
{
    AddSortiePeriode(m_periodes->GetPeriodeCourante(heure), eleve, heure, date);
}

bool TIntegrationScans::AjouteAbsenceMidi(TEleve *eleve, TDateTime date)
{
    return TAbsencesMidi().AjouteAbsenceMidi(eleve->ELEVE_ID, date);
}

// Expects a pupil and a day already checked by IntegreAvecQuestions. A type that no branch knows
// leaves the row's state unchanged.
void TIntegrationScans::IntegreLigne(TLigneScan &row)
{
    TEleve *eleve = row.Eleve;
    const TDateTime date = row.Jour;
    const QString &type = row.Type;
    const QString &second = row.Heure;
    const TDateTime heure = HeureDeLigne(second);
    const auto fait = [&row] { row.Etat = kEtatScanFait; };

    // The hour column is tested before the type, so "Midi" and "Repas" decide the treatment
    // whatever type the row carries.
    if (second == QLatin1String("Midi")) {
        if (AjouteAbsenceMidi(eleve, date))
            fait();
    } else if (second == QLatin1String("Repas")) {
        // The meal and the midday absence are both attempted, and either one succeeding marks the
        // row as done.
        if (TRepasScans *repas = RepasScans(); repas && repas->EnregistreRepasScan(m_ecole, eleve, date))
            fait();
        if (AjouteAbsenceMidi(eleve, date))
            fait();
    } else if (type == QStringLiteral("Présence")) {
        // For a presence the hour column holds a period number instead of a time.
        const int periode = second.toInt();
        if (periode > GlobalParams.TOTPERIODE) {
            // Refused through the row's remark alone. m_refus stays false, so no message box
            // interrupts the run as it does for a late arrival.
            row.Etat = kEtatScanRefuse;
            row.Remarque = QStringLiteral("La période encodée est supérieure à la ") +
                           QString::number(GlobalParams.TOTPERIODE) + QStringLiteral("e heure");
        } else {
            AddPresencePeriode(periode, eleve, date);
            fait();
        }
    } else if (type == QStringLiteral("Retard injustifié") || type == QStringLiteral("Retard justifié")) {
        const int r = AddRetard(eleve, type == QStringLiteral("Retard justifié"), heure, date);
        // Having nothing to record counts as done, otherwise a repeated scan would be reported as
        // an error.
        if (r == kRetardEnregistre || r == kRetardRienAFaire) {
            fait();
        } else {
            row.Etat = kEtatScanRefuse;
            row.Remarque = r == kRetardHorsPeriodes ? kMessageRetardHorsPeriodes : kMessageRetardSansJustificatif;
            // Tells IntegreAvecQuestions to commit and then show the remark, which keeps the box
            // out of the open transaction.
            m_refus = true;
        }
    } else if (type == QStringLiteral("Entrée")) {
        // Reads the next group of pupils only when an entry is met that no earlier group covered.
        if (!m_entreesLues.contains(eleve->ELEVE_ID))
            PrechargeEntreesFenetre();
        // Entries go to today's register, whatever the scan's day.
        m_entreeSortie->AddEntree(eleve->ELEVE_ID, heure);
        fait();
    } else if (type == QLatin1String("Sortie")) {
        m_entreeSortie->SetHeureSortie(eleve->ELEVE_ID, date, heure);
        AddSortie(eleve, heure, date);
        fait();
    } else if (type.startsWith(QLatin1String("Sortie H"))) {
        m_entreeSortie->SetHeureSortie(eleve->ELEVE_ID, date, heure);
        // "Sortie H" is eight characters long, so "Sortie H3" gives period 3.
        AddSortiePeriode(type.mid(8).toInt(), eleve, heure, date);
        fait();
    } else if (type == QLatin1String("Sortie Midi")) {
        m_entreeSortie->SetMidiSortie(eleve->ELEVE_ID, date, heure);
        fait();
    } else if (type == QStringLiteral("Entrée Midi")) {
        m_entreeSortie->SetMidiEntree(eleve->ELEVE_ID, date, heure);
        fait();
    } else if (type == QLatin1String("Absence")) {
        if (GlobalParams.SCANALLPER)
            AddAbsenceDemiJour(eleve, date, heure);
        else
            AddAbsencePeriode(eleve, date, heure);
        fait();
    }
}

// Returns false only when the user declines to go on after a date outside the school year. Rows
// without a pupil and refused rows return true, so the run continues.
bool TIntegrationScans::IntegreAvecQuestions(std::vector<TLigneScan> &rows, int p, const TSuiviIntegration &suivi,
                                             TLotScans &lot)
{
    TLigneScan &row = rows[static_cast<size_t>(p)];
    const QString compte = QString::number(p) + QLatin1Char('/') + QString::number(rows.size());
    if (!row.Eleve) {
        if (suivi.progression)
            suivi.progression(compte);
        return true;
    }
    if (suivi.progression)
        suivi.progression(compte + QStringLiteral(" : ") + row.Eleve->GetNomPrenom());
    // Tested before the school year, so an unreadable day is refused without ever reaching the
    // question below.
    if (!DateScanPlausible(m_ecole->AnneeScolaire, row.Jour)) {
        // A day the reader refuses is neither asked about nor written, however
        // the row was made (day 0 would be written as 30 December 1899).
        row.Etat = kEtatScanRefuse;
        row.Remarque = row.Jour.IsZero() ? QStringLiteral("Date illisible")
                                         : MessageDateScanHorsAnnees(m_ecole->AnneeScolaire, row.Date);
        return true;
    }
    if (!IsDateInSchoolYear(m_ecole->AnneeScolaire, row.Jour)) {
        // No box is ever shown while the rows' transaction is open.
        lot.Valide();
        if (suivi.selectionne)
            suivi.selectionne(p);
        // The row is refused whatever the answer; the answer only decides whether the following
        // rows are processed.
        row.Etat = kEtatScanRefuse;
        return AskWarning(QStringLiteral("La date du scanning se trouve en dehors de l'année scolaire.\r\n"
                                         "Souhaitez-vous continuez la synchronisation ?"));
    }
    // Does nothing while a batch is open, so the batch keeps the start row and row copies taken
    // when it was opened.
    lot.Ouvre(rows, p, kLignesParLot);
    // Set before any reading ahead, since both windows start from this row.
    m_ligne = p;
    m_refus = false;
    // A register released since the last reading window (or never in one).
    if (LitRegistre(row) && !row.Eleve->GetAbsences()->Charge())
        PrechargeFenetre();
    IntegreLigne(row);
    if (m_refus) {
        lot.Valide();
        if (suivi.selectionne)
            suivi.selectionne(p);
        ShowError(row.Remarque);
    }
    return true;
}

TLotScans::TLotScans() = default;

// A transaction still open at this point is destroyed without a commit, which rolls it back as in
// Annule.
TLotScans::~TLotScans() = default;

void TLotScans::Ouvre(const std::vector<TLigneScan> &rows, int p, int taille)
{
    // m_sans keeps batches from opening while rows are being replayed one by one.
    if (m_transaction || m_sans)
        return;
    m_transaction = std::make_unique<TSaveTransaction>();
    m_debut = p;
    // Keeps the rows as they were before the batch, clipped at the end of the list: with 100 rows,
    // a start of 95 and a size of 50, five rows are copied.
    m_avant.assign(rows.begin() + p, rows.begin() + std::min<qsizetype>(p + taille, qsizetype(rows.size())));
}

void TLotScans::Valide()
{
    if (!m_transaction)
        return;
    m_transaction->Commit();
    // Reset only after Commit has returned. If Commit throws, the transaction is still held and
    // IntegrateScans can roll the batch back.
    m_transaction.reset();
}

int TLotScans::Annule(std::vector<TLigneScan> &rows)
{
    m_transaction.reset(); // rolls back
    // Puts back the states and remarks too, so that no row claims to be done after its writes were
    // undone.
    for (size_t i = 0; i < m_avant.size() && static_cast<size_t>(m_debut) + i < rows.size(); ++i)
        rows[static_cast<size_t>(m_debut) + i] = m_avant[i];
    m_avant.clear();
    return m_debut;
}

bool TIntegrationScans::IntegrateScans(std::vector<TLigneScan> &rows, const TSuiviIntegration &suivi)
{
    if (GlobalParams.NEW_SCAN && suivi.etape)
        suivi.etape(9, 10, QStringLiteral("Traitement des données téléchargées"));
    const int n = static_cast<int>(rows.size());
    bool complet = true;
    // Rows are written in transactions of kLignesParLot rows: a file of
    // thousands of scans would otherwise wait on one commit per day written.
    // A failure rolls the batch back and writes its rows again one by one,
    // so that the rows before the failing one stay integrated.
    TLotScans lot;
    // Points at the caller's vector for the length of the run, and both window methods do nothing
    // without it.
    m_rows = &rows;
    m_ligne = 0;
    m_entreesLues.clear();
    PrechargeFenetre();
    bool unParUn = false;
    // Index of the row that made the batch fail; the replay lasts up to and including it.
    int finUnParUn = -1;
    for (int p = 0; p < n && complet; ++p) {
        try {
            if (!IntegreAvecQuestions(rows, p, suivi, lot)) {
                complet = false;
                break;
            }
            // Counts positions since the start of the batch, so rows skipped for lack of a pupil
            // also fill it.
            if (!unParUn && lot.Ouvert() && p - lot.Debut() + 1 >= kLignesParLot)
                lot.Valide();
            // Once the failing row has passed, the rows that follow go back to batches.
            if (unParUn && p >= finUnParUn) {
                unParUn = false;
                lot.SansTransaction(false);
            }
        } catch (const Exception &e) {
            // A first failure inside a batch leads to a replay. A failure during the replay, or
            // with no batch open, is shown to the user and ends the run.
            if (lot.Ouvert() && !unParUn) {
                finUnParUn = p;
                // One less than the start of the batch, because the loop adds one. For a batch
                // starting at 3 that fails on row 7, p becomes 2, and rows 3 to 7 are replayed.
                p = lot.Annule(rows) - 1;
                // The registers held what the rolled-back rows wrote.
                m_ecole->ReleaseAbsencesEleves();
                m_touches.clear();
                // The window must restart from the first replayed row, since m_ligne still points
                // at the one that failed.
                m_ligne = lot.Debut();
                PrechargeFenetre();
                unParUn = true;
                lot.SansTransaction(true);
                continue;
            }
            lot.Valide();
            ShowError(QStringLiteral("Une erreur s'est produite durant l'intégration dans Quio.\r\n") + e.Message() +
                      QStringLiteral("\r\n") + QStringLiteral("Veuillez contacter le support Quio."));
            complet = false;
        }
        if (suivi.traiteMessages)
            suivi.traiteMessages();
    }
    try {
        // Commits the last batch, which is usually not full. It runs outside the loop's handler
        // and so needs its own.
        lot.Valide();
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Une erreur s'est produite durant l'intégration dans Quio.\r\n") + e.Message() +
                  QStringLiteral("\r\n") + QStringLiteral("Veuillez contacter le support Quio."));
        complet = false;
    }
    QSet<TEleve *> liberes;
    // Pupils often have several rows, and the set makes sure each one is released once.
    for (const TLigneScan &row : rows)
        if (row.Eleve && !liberes.contains(row.Eleve)) {
            liberes.insert(row.Eleve);
            row.Eleve->ReleaseAbsences();
        }
    m_touches.clear();
    m_entreesLues.clear();
    // The vector belongs to the caller, so the pointer must not outlive the run.
    m_rows = nullptr;
    if (GlobalParams.NEW_SCAN && suivi.etape)
        suivi.etape(10, 10, QStringLiteral("Fin du traitement"));
    return complet;
}
