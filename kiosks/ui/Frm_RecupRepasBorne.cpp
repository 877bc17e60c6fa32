/*
 * Loads a file of kiosk movements, shows in a grid which of them already have a meal, and records
 * the missing ones on request. The movements and the day are kept in m_recup; the window passes it
 * the date, the file or the order to record, then redraws everything through RefreshGrid. SetEcole
 * must supply a year first, since without m_recup there is nothing to load or record. The last
 * function registers the commands that open this window and the counter sales window.
 */
#include "kiosks/ui/Frm_RecupRepasBorne.h"

#include "core/ConstantLists.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "kiosks/ui/Frm_AchatDirectStat.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagAchatDirectStat = 0;
constexpr int kTagRecupRepasBorne = 0;

// The order is that of the header labels. RecupEleve to RecupHeure must stay consecutive, because
// RefreshGrid fills them by offset.
enum RecupColonne { RecupExiste, RecupId, RecupEleve, RecupType, RecupCout, RecupDate, RecupHeure };

} // namespace

TFrmRecupRepasBorne::TFrmRecupRepasBorne(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecupRepasBorne"));
    setWindowTitle(QStringLiteral("Récupération des repas de la borne"));
    BitBtn1 = new QPushButton(QStringLiteral("Ouvrir votre fichier de mouvements"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    btnEtape2 = new QPushButton(QStringLiteral("Mémoriser les mouvements"), this);
    btnEtape2->setObjectName(QStringLiteral("btnEtape2"));
    dtpDate = new QDateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lblCount = new QLabel(QStringLiteral("0"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    tvRepas = new QTreeWidget(this);
    tvRepas->setObjectName(QStringLiteral("tvRepas"));
    tvRepas->setRootIsDecorated(false);
    tvRepas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvRepas->setHeaderLabels({QStringLiteral("Existe"), QStringLiteral("ID"), QStringLiteral("idEleve"),
                              QStringLiteral("TypeRepas"), QStringLiteral("Cout"), QStringLiteral("Date"),
                              QStringLiteral("Heure")});
    const int largeurs[] = {200, 100, 100, 175, 120, 100, 100};
    for (int c = 0; c < 7; ++c)
        tvRepas->setColumnWidth(c, largeurs[c]);

    auto *haut = new QHBoxLayout;
    haut->addWidget(BitBtn1);
    haut->addWidget(btnEtape2);
    haut->addWidget(dtpDate);
    haut->addWidget(lblCount);
    haut->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(tvRepas, 1);

    // The file choice is held in a function object, so it can be replaced without touching
    // BitBtn1Click. An empty name means that the user cancelled.
    m_choix = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Ouvrir votre fichier de mouvements"), QString(),
            QStringLiteral("Mouvements (*.csv *.txt);;Tous les fichiers (*)"));
    };
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmRecupRepasBorne::BitBtn1Click);
    connect(btnEtape2, &QPushButton::clicked, this, &TFrmRecupRepasBorne::RecordMissingMeals);
    connect(dtpDate, &QDateEdit::dateChanged, this, &TFrmRecupRepasBorne::dtpDateChange);
}

TFrmRecupRepasBorne::~TFrmRecupRepasBorne() = default;

// The loaded movements go with the old m_recup. The grid is not redrawn here; showEvent sees to it
// when the new object is not yet on today's date.
void TFrmRecupRepasBorne::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    m_recup.reset();
    if (ecole)
        m_recup = std::make_unique<TRecupRepasBorne>(ecole->AnneeScolaire);
}

// Each show brings the day back to today. The date field signals only a real change, so when it
// already stands on today, a fresh m_recup on another date would be missed; the second branch
// reads the day directly in that case.
void TFrmRecupRepasBorne::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QDate aujourdhui = Clock::Today().ToDate();
    if (dtpDate->date() != aujourdhui)
        dtpDate->setDate(aujourdhui); // reads the day through dtpDateChange
    else if (m_recup && m_recup->Date() != TDateTime::FromDate(aujourdhui))
        dtpDateChange();
}

void TFrmRecupRepasBorne::dtpDateChange()
{
    if (!m_recup)
        return;
    try {
        m_recup->SetDate(TDateTime::FromDate(dtpDate->date()));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Redrawn after an error too, so the grid shows what m_recup holds at that point.
    RefreshGrid();
}

// Cancelling the choice is not a dead end: the movements already loaded are matched again.
void TFrmRecupRepasBorne::BitBtn1Click()
{
    const QString fichier = m_choix ? m_choix(this) : QString();
    if (!fichier.isEmpty())
        OpenMovementFile(fichier);
    else
        MatchMovements();
}

// Adds the file's movements to m_recup and then redraws. Lines that cannot be read do not stop the
// others: they are listed in one warning once the grid is up to date. If the file cannot be
// opened, the movements already there are matched instead.
void TFrmRecupRepasBorne::OpenMovementFile(const QString &path)
{
    if (!m_recup)
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2").arg(path, f.errorString()));
        MatchMovements();
        return;
    }
    // Only the file's name is passed on, without its folder.
    const TLectureMouvementsRecup lecture = LitMouvementsRecup(f.readAll(), QFileInfo(path).fileName());
    m_recup->AjouteMouvements(lecture.Mouvements);
    RefreshGrid();
    if (!lecture.Erreurs.isEmpty())
        ShowWarning(QStringLiteral("%1 ligne(s) du fichier n'ont pas été reprises :\r\n")
                        .arg(lecture.Erreurs.size()) +
                    lecture.Erreurs.join(QStringLiteral("\r\n")));
}

void TFrmRecupRepasBorne::MatchMovements()
{
    if (m_recup)
        m_recup->MatchMovements();
    RefreshGrid();
}

// Has m_recup write the missing meals and reports how many there were; 0 is a normal result with
// its own message. The grid is redrawn before either message, so the user reads it against the
// current state.
void TFrmRecupRepasBorne::RecordMissingMeals()
{
    if (!m_recup)
        return;
    int ecrits = 0;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ecrits = m_recup->RecordMissingMeals();
        // Override cursors stack, so each path restores exactly once, and does so before a message
        // box opens.
        QApplication::restoreOverrideCursor();
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        RefreshGrid();
        ShowError(QStringLiteral("Les repas n'ont pas été enregistrés : rien n'a été écrit.\r\n") +
                  e.Message());
        return;
    }
    RefreshGrid();
    ShowInfo(ecrits == 0 ? QStringLiteral("Terminer : aucun repas ne manquait.")
                         : QStringLiteral("Terminer : %1 repas enregistré(s).").arg(ecrits));
}

void TFrmRecupRepasBorne::RefreshGrid()
{
    tvRepas->clear();
    if (!m_recup) {
        lblCount->setText(QStringLiteral("0"));
        return;
    }
    for (const TMouvementRecup &m : m_recup->Mouvements()) {
        QStringList cellules(7);
        // Field 0 goes to column 2 and field 4 to column 6. A line with three fields fills
        // idEleve, TypeRepas and Cout and leaves the date and time blank; fields beyond the fifth
        // are not shown.
        for (int c = 0; c < 5 && c < m.Champs.size(); ++c)
            cellules[RecupEleve + c] = m.Champs[c].trimmed();
        // The order matters: another day outranks the rest, and a movement just recorded is named
        // as such even if it has a meal id. The cell stays blank when no case applies.
        if (m.AutreJour)
            cellules[RecupExiste] = QStringLiteral("Autre jour : non enregistré");
        else if (m.Ecrit)
            cellules[RecupExiste] = QStringLiteral("Enregistré");
        else if (m.RepasId != 0)
            cellules[RecupExiste] = QStringLiteral("Oui");
        // The id is left out for another day, whose movement is marked as not recorded.
        if (m.RepasId != 0 && !m.AutreJour)
            cellules[RecupId] = QString::number(m.RepasId);
        auto *item = new QTreeWidgetItem(tvRepas, cellules);
        if (m.AutreJour)
            item->setForeground(RecupExiste, QColor(Qt::red));
    }
    // Counts all the movements, those of another day included.
    lblCount->setText(QString::number(m_recup->Mouvements().size()));
}

void InstallAchatsDirectsCommands()
{
    TModuleCommand stat;
    stat.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    stat.ObjectName = QStringLiteral("btnAchatDirectStat");
    stat.Caption = QStringLiteral("Ventes de fabrications techniques");
    // InitStat makes the form wait for StartStat. A form already visible gets no show event and is
    // started here; otherwise show() leads to it through showEvent.
    stat.Action = [](TFrmMain &main) {
        if (!VersionModuleRepasAcceptee())
            return;
        main.DockModuleForm([](QWidget *parent) { return new TFrmAchatDirectStat(parent); },
                            kTagAchatDirectStat);
        auto *form = qobject_cast<TFrmAchatDirectStat *>(main.DockedForm());
        if (!form)
            return;
        form->InitStat(main.Ecole());
        if (form->isVisible())
            form->StartStat();
        form->show();
    };
    RegisterModuleCommand(std::move(stat));

    // Goes to the debug menu rather than to a module's tab, so no module is set.
    TModuleCommand recup;
    recup.ObjectName = QStringLiteral("mnuRecupRepasBorne");
    recup.Caption = QStringLiteral("RecupRepasBorne");
    recup.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmRecupRepasBorne(parent); },
                            kTagRecupRepasBorne);
        auto *form = qobject_cast<TFrmRecupRepasBorne *>(main.DockedForm());
        if (!form)
            return;
        // Comes before show(), so that showEvent finds m_recup ready and can read today's meals.
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterDebugMenuCommand(std::move(recup));
}
