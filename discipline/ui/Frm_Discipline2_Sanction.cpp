/*
 * Builds and runs the sanction tab: the display of a fact's sanction, the typing of its schedule,
 * the save, and the deletion, aggravation or postponement of a sanction. The grid works on copies
 * of the register's schedule entries, so typing, ticking and deleting rows change nothing in the
 * register until PoseSanction writes them back. A save goes through SanctionSaisieValide,
 * PoseSanction and SauveRegistre, in that order, before the sending to the platform and the
 * refresh. Aggravation and postponement skip the grid and act on the register's own entry. While
 * m_chargement is up, the change handlers ignore what the code itself writes into the controls.
 */
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "core/ui/StringGrid.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/SanctionSaisie.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/Frm_RepportSanction.h"
#include "discipline/ui/GrilleHoraires.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Rows of the grid, and so the limit of what AfficheSanction loads: an eleventh entry would be
// neither shown nor touched by a save.
constexpr int kLignesSanction = 10;
const QColor kFondRealise(0xEF, 0xEF, 0xEF); // 15724527

// Used in both directions: register to copy when the tab is filled, copy to register on save.
// Copying the fields keeps the register's object in place, and a field left out here would be lost
// on the way.
void CopieHoraire(const THoraireSanction &de, THoraireSanction &vers)
{
    vers.DateSanction = de.DateSanction;
    vers.HeureDebut = de.HeureDebut;
    vers.HeureFin = de.HeureFin;
    vers.HeureCoursDebut = de.HeureCoursDebut;
    vers.HeureCoursFin = de.HeureCoursFin;
    vers.Realise = de.Realise;
    vers.Controleur = de.Controleur;
}

} // namespace

void TFrmDiscipline2::ConstruitOngletSanction()
{
    TabSanction = new QWidget;
    TabSanction->setObjectName(QStringLiteral("TabSanction"));
    auto *ls = new QFormLayout(TabSanction);
    cmbTypeSanction = new QComboBox(TabSanction);
    cmbTypeSanction->setObjectName(QStringLiteral("cmbTypeSanction"));
    cmbLieuSanction = new QComboBox(TabSanction);
    cmbLieuSanction->setObjectName(QStringLiteral("cmbLieuSanction"));
    cmbLieuSanction->setEditable(true);
    cmbLieuSanction->setInsertPolicy(QComboBox::NoInsert);
    LieAColonne(cmbLieuSanction, QStringLiteral("SANCTION_DISCIPLINE"), QStringLiteral("LIEU"));
    cmbLieuSanction->addItems({QStringLiteral("à domicile"), QStringLiteral("à l'école")});
    HyperGrid2 = new TStringGrid(TabSanction);
    HyperGrid2->setObjectName(QStringLiteral("HyperGrid2"));
    PrepareGrilleHoraires(HyperGrid2, kLignesSanction, true);
    HyperGrid2->setColumnAlignment(chRealise, Qt::AlignCenter);
    // The look is derived from the row's entry, not stored in the cells: a carried-out entry is
    // grey and read-only. Its state can still be switched, because BasculeRealise is reached by a
    // click and not by an edit.
    HyperGrid2->setCellAttributesCallback([this](int row, int, TCellAttributes &a) {
        const THoraireSanction *h = HoraireDeLigne(HyperGrid2, row);
        a.background = h && h->Realise ? kFondRealise : QColor(Qt::white);
        if (h && h->Realise)
            a.readOnly = true;
    });
    HyperGrid2->setCellImageCallback([this](int row, int column) {
        const THoraireSanction *h = HoraireDeLigne(HyperGrid2, row);
        if (column != chRealise || !h)
            return QIcon();
        // Only rows that have an entry get an icon, 14 when carried out and 15 when not. A shorter
        // image list gives an empty icon instead of an access past its end.
        const QList<QIcon> &images = img16();
        const int n = h->Realise ? 14 : 15;
        return n < images.size() ? images.at(n) : QIcon();
    });
    // A typed text is checked before the entry takes it.
    HyperGrid2->setCommitHandler([this](int row, int column, QString &text) {
        if (!CelluleHoraireValide(column, text)) {
            // The text comes by reference, so clearing it here changes what the caller holds; the
            // handler returns true in both cases.
            text.clear();
            // Once the editor is closed, the cell is current again.
            QTimer::singleShot(0, HyperGrid2, [this, row, column] {
                HyperGrid2->setCurrentCell(row, column);
                HyperGrid2->setFocus();
            });
        }
        return true;
    });
    HyperGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    popHoraires = new QMenu(this);
    popHoraires->setObjectName(QStringLiteral("popHoraires"));
    QAction *aSupprime = popHoraires->addAction(QStringLiteral("&Supprimer la date de sanction"));
    aSupprime->setObjectName(QStringLiteral("mnuSupprimeHoraire"));
    connect(aSupprime, &QAction::triggered, this, [this] { SupprimeHoraire(HyperGrid2->currentRow()); });
    connect(HyperGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popHoraires->popup(HyperGrid2->viewport()->mapToGlobal(p)); });
    connect(HyperGrid2->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &a, const QModelIndex &) {
                // Text written by the code raises this signal as typing does. Only writes made
                // while m_chargement is down go on to the entry, which is what ChoisitDateHoraire
                // relies on.
                if (!m_chargement && a.isValid())
                    CelluleHoraireModifiee(a.row(), a.column());
            });
    // Moving to another cell puts back each entry's date in its display form, whatever way it was
    // typed.
    connect(HyperGrid2->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ReecritDatesHoraires(); });
    connect(HyperGrid2, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == chRealise)
            BasculeRealise(i.row());
    });
    connect(HyperGrid2, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == chDate)
            ChoisitDateHoraire(i.row());
    });
    memTravail = new QPlainTextEdit(TabSanction);
    memTravail->setObjectName(QStringLiteral("memTravail"));
    LieAColonne(memTravail, QStringLiteral("SANCTION_DISCIPLINE"), QStringLiteral("TRAVAIL"));
    edDateImpression = new QLineEdit(TabSanction);
    edDateImpression->setObjectName(QStringLiteral("edDateImpression"));
    edDateImpression->setReadOnly(true);
    QPalette gris = edDateImpression->palette();
    gris.setColor(QPalette::Base, QColor(Qt::lightGray));
    edDateImpression->setPalette(gris);
    ls->addRow(QStringLiteral("Sanction Attribuée:"), cmbTypeSanction);
    ls->addRow(QStringLiteral("Lieu de la sanction:"), cmbLieuSanction);
    ls->addRow(QStringLiteral("Planification:"), HyperGrid2);
    ls->addRow(QStringLiteral("Travail Imposé:"), memTravail);
    ls->addRow(QStringLiteral("Date du courrier:"), edDateImpression);
    // Shared by the three fields outside the grid. Without the test, filling the tab would mark
    // the sanction as modified.
    const auto marque = [this] {
        if (!m_chargement)
            m_sanctionModifiee = true;
    };
    connect(memTravail, &QPlainTextEdit::textChanged, this, marque);
    connect(cmbTypeSanction, &QComboBox::currentIndexChanged, this, marque);
    connect(cmbLieuSanction, &QComboBox::editTextChanged, this, marque);
}

void TFrmDiscipline2::VideGrilleHoraires()
{
    // The former value is put back rather than false: AjoutSanction calls this in the middle of
    // its own loading, and lowering the flag here would wake the handlers for the rest of it.
    const bool avant = m_chargement;
    m_chargement = true;
    // Only the window's own entries are deleted. The register's entries, held as values in
    // m_horairesLus and in m_horairesSupprimes, are merely forgotten; the map must go too, since
    // its keys have just been destroyed.
    qDeleteAll(m_horairesCrees);
    m_horairesCrees.clear();
    m_horairesLus.clear();
    m_horairesSupprimes.clear();
    HyperGrid2->clearCells();
    HyperGrid2->setRowCount(kLignesSanction);
    m_chargement = avant;
}

void TFrmDiscipline2::AfficheSanction()
{
    // Drops any pending typing first, even when the fact has no sanction to show.
    AbandonneSanction();
    TSanction *s = m_fait ? m_fait->GetSanction() : nullptr;
    if (!s)
        return;
    const bool avant = m_chargement;
    m_chargement = true;
    for (int i = 0; i < s->GetTotalHorairePlanifie() && i < kLignesSanction; ++i) {
        THoraireSanction *lu = s->GetHoraire(i);
        auto *h = new THoraireSanction;
        CopieHoraire(*lu, *h);
        m_horairesCrees << h;
        // This link tells PoseSanction to update the register's entry instead of adding a new one,
        // and SupprimeHoraire that a deletion must reach the register.
        m_horairesLus.insert(h, lu);
        SetHoraireDeLigne(HyperGrid2, i, h);
        EcritLigneHoraire(HyperGrid2, i, h);
    }
    // A label that is no longer in the list gives -1, which leaves the box without a selection.
    cmbTypeSanction->setCurrentIndex(cmbTypeSanction->findText(s->Libelle));
    cmbLieuSanction->setEditText(s->Lieu);
    edDateImpression->setText(s->DateCourrier.IsZero() ? QString()
                                                       : QLocale(QLocale::French)
                                                             .toString(s->DateCourrier.ToDate(),
                                                                       QStringLiteral("dddd d MMMM yyyy")));
    memTravail->setPlainText(s->Travail);
    m_chargement = avant;
}

bool TFrmDiscipline2::HasHoraireDate() const
{
    return GrilleADate(HyperGrid2);
}

bool TFrmDiscipline2::ValideCelluleHoraire(int ligne, int colonne)
{
    // Same test as the grid's commit handler, but on the text already in the cell; a refused text
    // is erased and the cell made current again.
    if (CelluleHoraireValide(colonne, HyperGrid2->cellText(ligne, colonne)))
        return true;
    HyperGrid2->setCellText(ligne, colonne, QString());
    HyperGrid2->setCurrentCell(ligne, colonne);
    HyperGrid2->setFocus();
    return false;
}

void TFrmDiscipline2::ReecritDatesHoraires()
{
    // With the flag up, these writes neither come back through CelluleHoraireModifiee nor mark the
    // sanction as modified.
    const bool avant = m_chargement;
    m_chargement = true;
    for (int r = 0; r < HyperGrid2->rowCount(); ++r)
        if (const THoraireSanction *h = HoraireDeLigne(HyperGrid2, r))
            HyperGrid2->setCellText(r, chDate, TexteDateHoraire(h->DateSanction));
    m_chargement = avant;
}

void TFrmDiscipline2::CelluleHoraireModifiee(int ligne, int colonne)
{
    // Columns after chControleur are not copied to the entry.
    if (colonne > chControleur || ligne < 0 || ligne >= HyperGrid2->rowCount())
        return;
    const bool avant = m_chargement;
    m_chargement = true;
    // A true result means that the row has just received a new entry. Listing it makes the window
    // its owner, so that VideGrilleHoraires deletes it if the typing is abandoned.
    if (ReporteLigneSurHoraire(HyperGrid2, ligne, true))
        m_horairesCrees << HoraireDeLigne(HyperGrid2, ligne);
    m_chargement = avant;
    HyperGrid2->viewport()->update();
    m_sanctionModifiee = true;
}

void TFrmDiscipline2::ChoisitDateHoraire(int ligne)
{
    if (!m_eleve || ligne < 0)
        return;
    const THoraireSanction *h = HoraireDeLigne(HyperGrid2, ligne);
    // A carried-out entry keeps its date until BasculeRealise reopens it.
    if (h && h->Realise)
        return;
    TDateTime jour;
    LitDateHoraire(HyperGrid2->cellText(ligne, chDate), jour);
    if (!ChoisitJour(this, jour))
        return;
    TConges *conges = m_ecole ? m_ecole->GetConges() : nullptr;
    // Holidays are looked up by level: 1 for a pupil in a fondamental class, 0 for the others and
    // for a pupil without a class.
    const int niveau = m_eleve->Classe && m_eleve->Classe->IsFondamental() ? 1 : 0;
    const QString texte = jour.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (conges && conges->IsJourCongeNiveau(niveau, jour)) {
        // A holiday is refused, and the cell keeps its former content.
        ShowWarning(QStringLiteral("La date choisie (") + texte + QStringLiteral(") est un jour de congé !"));
        return;
    }
    HyperGrid2->setCurrentCell(ligne, chDate);
    // Written with m_chargement left as it is, normally down: the change signal then carries the
    // date to the row's entry through CelluleHoraireModifiee, as if it had been typed.
    HyperGrid2->setCellText(ligne, chDate, texte);
}

void TFrmDiscipline2::BasculeRealise(int ligne)
{
    THoraireSanction *h = ligne >= 0 ? HoraireDeLigne(HyperGrid2, ligne) : nullptr;
    if (!h)
        return;
    // Acts on the grid's entry only; the register learns of it at the save. A row without an entry
    // has nothing to switch.
    h->Realise = !h->Realise;
    // The user who ticks the entry becomes its controller, and unticking clears the name. The
    // entry is set before the cell, whose change signal copies the row back to it.
    h->Controleur = h->Realise ? m_userCode : QString();
    HyperGrid2->setCellText(ligne, chControleur, h->Controleur);
    HyperGrid2->viewport()->update();
    m_sanctionModifiee = true;
}

void TFrmDiscipline2::SupprimeHoraire(int ligne)
{
    THoraireSanction *h = ligne >= 0 ? HoraireDeLigne(HyperGrid2, ligne) : nullptr;
    // A carried-out entry can't be deleted; it has to be unticked first.
    if (!h || h->Realise || !m_fait)
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous la suppression de cet horaire ?")))
        return;
    const bool avant = m_chargement;
    m_chargement = true;
    // An entry read from the register is only noted here and deleted from the sanction by
    // PoseSanction. For one typed since the display, take returns null and there is nothing to
    // note.
    if (THoraireSanction *lu = m_horairesLus.take(h))
        m_horairesSupprimes << lu;
    // Must leave the list before the delete, or VideGrilleHoraires would delete it a second time.
    m_horairesCrees.removeOne(h);
    delete h;
    // The rows below move up; the grid keeps its ten rows.
    for (int r = ligne; r < HyperGrid2->rowCount() - 1; ++r) {
        // Entry and texts move together. Deleting row 2 of ten makes r run from 2 to 8, each row
        // taking the next one's content, and leaves row 9 to be emptied below.
        THoraireSanction *suivant = HoraireDeLigne(HyperGrid2, r + 1);
        SetHoraireDeLigne(HyperGrid2, r, suivant);
        for (int c = chDate; c <= chControleur; ++c)
            HyperGrid2->setCellText(r, c, HyperGrid2->cellText(r + 1, c));
    }
    const int dernier = HyperGrid2->rowCount() - 1;
    // After the shift the last row still points to the entry that moved up, and two rows would
    // share it. When the last row itself is deleted, the loop does not run and this removes the
    // pointer to the destroyed entry.
    SetHoraireDeLigne(HyperGrid2, dernier, nullptr);
    EcritLigneHoraire(HyperGrid2, dernier, nullptr);
    m_chargement = avant;
    m_sanctionModifiee = true;
}

void TFrmDiscipline2::AjoutSanction()
{
    // A fact carries one sanction at most through this tab: an existing one must be deleted or
    // aggravated instead.
    if (!m_fait || !m_eleve || m_fait->GetSanction())
        return;
    // A parent number of 1 or more means the fact is grouped under another, which alone may be
    // sanctioned.
    if (m_fait->FaitParentID >= 1) {
        ShowWarning(QStringLiteral("Ce fait a été regroupé dans un fait récapitulatif.\n"
                                   "La sanction ne peut être appliquée que sur le fait récapitulatif."));
        return;
    }
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return;
    const bool avant = m_chargement;
    m_chargement = true;
    PgDiscipline->setTabVisible(PgDiscipline->indexOf(TabSanction), true);
    MajBoutons(m_fait);
    // These come after MajBoutons to override it: the sanction being typed does not exist yet, so
    // there is nothing to delete, aggravate or postpone.
    btnDeleteSanc->setEnabled(false);
    btnAgravSanc->setEnabled(false);
    btnRepport->setEnabled(false);
    VideGrilleHoraires();
    PgDiscipline->setCurrentWidget(TabSanction);
    m_ongletActif = TabSanction;
    cmbTypeSanction->setCurrentIndex(-1);
    cmbLieuSanction->setEditText(QString());
    memTravail->clear();
    edDateImpression->clear();
    m_chargement = avant;
    cmbTypeSanction->setFocus();
    // No TSanction is created here; the flag makes PoseSanction create it, so abandoning the
    // typing leaves nothing to undo in the fact.
    m_nouvelleSanction = true;
    m_sanctionModifiee = false;
}

bool TFrmDiscipline2::SanctionSaisieValide()
{
    // The pupil must be set, which ValideSanction checks before calling.
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    const QString type = cmbTypeSanction->currentText();
    // The family is looked up from the label; without a type table it stays empty, and
    // RefusSanction judges on the label and the dates alone.
    const QString famille = reg->TabTypeSanctions() ? reg->TabTypeSanctions()->GetFamille(type) : QString();
    const QString refus = RefusSanction(type, famille, HasHoraireDate());
    if (!refus.isEmpty())
        ShowWarning(refus);
    return refus.isEmpty();
}

TSanction *TFrmDiscipline2::PoseSanction(TFaitDiscipline *fait)
{
    // Owns a new sanction until the fact receives it, so that leaving earlier destroys it.
    std::unique_ptr<TSanction> nouvelle;
    TSanction *s = nullptr;
    if (m_nouvelleSanction) {
        nouvelle = std::make_unique<TSanction>();
        s = nouvelle.get();
    } else {
        s = fait->GetSanction();
    }
    if (!s)
        return nullptr;
    for (int r = 0; r < HyperGrid2->rowCount(); ++r)
        if (THoraireSanction *h = HoraireDeLigne(HyperGrid2, r)) {
            // The row stands for an entry of the register: the typing is copied into that object,
            // and the grid's copy stays in m_horairesCrees for VideGrilleHoraires to delete.
            if (THoraireSanction *lu = m_horairesLus.value(h)) {
                CopieHoraire(*h, *lu);
                s->AddHoraireSanction(lu);
                continue;
            }
            // A row typed without a valid date holds no day to carry out.
            if (h->DateSanction.IsZero())
                continue;
            // A new entry passes to the sanction itself. The window must forget it in both the
            // list and the row, or the next clearing of the grid would delete an entry in use.
            m_horairesCrees.removeOne(h);
            SetHoraireDeLigne(HyperGrid2, r, nullptr);
            s->AddHoraireSanction(h);
        }
    // Entries deleted in the grid leave the sanction only now; until this point, abandoning the
    // typing kept them.
    for (THoraireSanction *lu : std::as_const(m_horairesSupprimes))
        s->DeleteHoraireSanction(lu);
    m_horairesSupprimes.clear();
    s->Libelle = cmbTypeSanction->currentText();
    s->Lieu = cmbLieuSanction->currentText();
    s->Travail = memTravail->toPlainText();
    // The new sanction is released to the fact here, while an existing one is passed again after
    // its update.
    fait->AddSanction(nouvelle ? nouvelle.release() : s);
    fait->ValidProvi = m_ecole->GetDateServeur();
    try {
        // Changes the register in memory only; the caller still has to save it. A refusal is shown
        // and reported as null.
        m_eleve->GetRegistreDiscipline()->Add(fait);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return nullptr;
    }
    return s;
}

void TFrmDiscipline2::AbandonneSanction()
{
    VideGrilleHoraires();
    m_nouvelleSanction = false;
    m_sanctionModifiee = false;
}

bool TFrmDiscipline2::ValideSanction()
{
    if (!m_eleve || !m_fait)
        return false;
    // Checked before anything is written, so a refused typing stays on the tab and the register is
    // unchanged.
    if (!SanctionSaisieValide())
        return false;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    TFaitDiscipline *fait = m_fait;
    TSanction *s = PoseSanction(fait);
    if (!s)
        return false;
    if (!SauveRegistre(reg)) {
        // The register was read again: the typing went with it.
        AbandonneSanction();
        return false;
    }
    EnvoiePlateforme(reg, fait);
    // The fact was given to the register along with its sanction, so a fact still being created is
    // saved by the same step.
    m_nouveauFait = false;
    m_nouvelleSanction = false;
    m_sanctionModifiee = false;
    // Read before the tree is rebuilt, which may read the register again.
    const bool exclusion = s->Libelle == QStringLiteral("Exclusion définitive");
    const int faitId = fait->Id;
    const int eleveId = reg->EleveID();
    RefreshRegistre();
    // False can therefore follow a saved sanction: the exclusion is recorded afterwards, and its
    // failure does not cancel the save.
    return !exclusion || EcritExclusion(eleveId, faitId);
}

bool TFrmDiscipline2::EcritExclusion(int eleveId, int faitId)
{
    try {
        TExclusions exclusions(m_ecole->AnneeScolaire);
        bool deja = false;
        // A pupil is recorded once in the year's exclusions. If an entry exists, it keeps the fact
        // it was created with and nothing is saved.
        for (int i = 0; i < exclusions.Count(); ++i)
            deja = deja || exclusions.GetItem(i)->EleveId == eleveId;
        if (!deja) {
            auto *e = new TExclusion;
            e->EleveId = eleveId;
            e->FaitId = faitId;
            exclusions.Add(e);
            exclusions.Save();
        }
    } catch (const Exception &ex) {
        ShowWarning(ex.Message());
        return false;
    }
    return true;
}

void TFrmDiscipline2::SupprimeSanction()
{
    TSanction *s = m_fait ? m_fait->GetSanction() : nullptr;
    if (!s || !m_eleve)
        return;
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return;
    if (!AskConfirmation(QStringLiteral("Désirez-vous supprimer cette sanction ?")))
        return;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    TFaitDiscipline *fait = m_fait;
    // Cleared before the sanction goes, because m_horairesLus points to the entries of that
    // sanction.
    VideGrilleHoraires();
    fait->DeleteSanction(s);
    reg->Add(fait);
    if (!SauveRegistre(reg))
        return;
    EnvoiePlateforme(reg, fait);
    RefreshRegistre();
    // The user stays on the summary if he was there; from another tab he is brought to the fact,
    // which no longer has a sanction to show.
    if (PgDiscipline->currentWidget() != TabResume)
        PgDiscipline->setCurrentWidget(TabFaits);
}

TSanction *TFrmDiscipline2::SanctionAReprendre()
{
    TSanction *s = m_fait ? m_fait->GetSanction() : nullptr;
    if (!s || !m_eleve)
        return nullptr;
    if (!CheckDroitModification(m_ecole, m_eleve, m_userCode))
        return nullptr;
    // An empty text means that the operation may go on. Both callers then take the next entry
    // without testing it, so they depend on this refusal when nothing remains to carry out.
    const QString refus = RefusSanctionRealisee(s);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return nullptr;
    }
    return s;
}

void TFrmDiscipline2::AggraveSanctionCourante()
{
    TSanction *s = SanctionAReprendre();
    if (!s)
        return;
    THoraireSanction *entree = s->GetHoraireSanctionNext();
    TFrmAgravation2 dlg(this);
    dlg.InitAggravation(*m_types, {QStringLiteral("à domicile"), QStringLiteral("à l'école")}, s, entree);
    if (ShowModal(dlg) != QDialog::Accepted)
        return;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    // Done only once the dialog is accepted, so cancelling keeps the typing. It comes before the
    // aggravation because the grid's links point to the entries of the sanction about to be
    // changed.
    VideGrilleHoraires();
    try {
        AggraveSanction(*reg, m_fait, s, entree, dlg.PrendNouveauFait(), dlg.PrendNouvelleSanction());
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    // Also reached after an exception, so that the window shows the register as it now stands.
    RefreshRegistre();
}

void TFrmDiscipline2::ReporteSanctionCourante()
{
    TSanction *s = SanctionAReprendre();
    if (!s)
        return;
    THoraireSanction *entree = s->GetHoraireSanctionNext();
    TFrmRepportSanction dlg(this);
    // The dialog starts from the entry's present date and hours, which stay as they are if it is
    // cancelled.
    dlg.SetDates(entree->DateSanction, entree->HeureDebut, entree->HeureFin);
    if (ShowModal(dlg) != QDialog::Accepted)
        return;
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    try {
        // Works on the register's entry and not on the grid's copy; the refresh that follows, on
        // failure too, brings the display back in line.
        ReporteHoraire(*reg, m_fait, entree, dlg.DateRepport(), dlg.HeureDebut(), dlg.HeureFin());
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    RefreshRegistre();
}
