/*
 * Lists a teacher's reported facts and the resulting sanctions, one read-only row for each line
 * that LignesRecapitulatif returns for the school, the teacher and the selected pupil. Init and
 * OnStudentSelected only store these three values, so they must come before the first show, when
 * showEvent runs FormShow and loads the rows. After that the shell's messages drive the form: a
 * behaviour report or a change of year reloads it, while a pupil selection is kept for the next
 * load.
 */
#include "discipline/ui/Frm_RecapitulatifDisciplineProf.h"

#include "discipline/RapportsDiscipline.h"
#include "discipline/ui/TitreFenetre.h"
#include "model/school/ui/ImagesPartagees.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kTagRecapProf = 1227;
}

TFrmRecapitulatifDisciplineProf::TFrmRecapitulatifDisciplineProf(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapitulatifDisciplineProf"));
    setWindowTitle(QStringLiteral("Récapitulatif des faits consignés et des sanctions attribuées"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    AjouteTitreFenetre(this, racine,
                       QStringLiteral("Récapitulatif des faits consignés et des sanctions attribuées"));
    lvRappDisc = new QTreeWidget(this);
    lvRappDisc->setObjectName(QStringLiteral("lvRappDisc"));
    lvRappDisc->setRootIsDecorated(false);
    lvRappDisc->setHeaderLabels({QStringLiteral("Élève"), QStringLiteral("Classe"), QStringLiteral("Fait"),
                                 QStringLiteral("Date faits"), QStringLiteral("Sanction"),
                                 QStringLiteral("Date sanction"), QStringLiteral("Remarque")});
    // Lets a section be set narrower than the style's own minimum, down to the 0 used for the last
    // width below.
    lvRappDisc->header()->setMinimumSectionSize(0);
    // One width for each header label, in the same order; the loop's 7 has to change with them.
    const int largeurs[] = {180, 70, 260, 80, 140, 130, 0};
    for (int i = 0; i < 7; ++i)
        lvRappDisc->setColumnWidth(i, largeurs[i]);
    racine->addWidget(lvRappDisc, 1);
    // Paired with the call in the destructor, so that the shell does not keep a pointer to a
    // destroyed form.
    RegisterMessageReceiver(this);
}

TFrmRecapitulatifDisciplineProf::~TFrmRecapitulatifDisciplineProf()
{
    UnregisterMessageReceiver(this);
}

void TFrmRecapitulatifDisciplineProf::Init(TEcole *ecole, int professeurId)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
}

void TFrmRecapitulatifDisciplineProf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the form again after hiding it does not reload the rows.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

void TFrmRecapitulatifDisciplineProf::FormShow()
{
    lvRappDisc->clear();
    // Lets the empty list be painted before the load. A message handled in here may already fill
    // the list, which is why LoadRecap clears it again and the rows do not appear twice.
    QCoreApplication::processEvents();
    LoadRecap();
}

void TFrmRecapitulatifDisciplineProf::LoadRecap()
{
    lvRappDisc->clear();
    for (const TLigneRecapitulatif &l : LignesRecapitulatif(m_ecole, m_professeurId, m_eleve)) {
        auto *n = new QTreeWidgetItem(
            lvRappDisc, {l.Eleve, l.Classe, l.Fait, l.DateFaits, l.Sanction, l.DateSanction, l.Remarque});
        // An index past the end of the shared images leaves the row without an icon; the number
        // itself is kept in the user role either way.
        if (l.Image < img16().size())
            n->setIcon(0, img16().at(l.Image));
        n->setData(0, Qt::UserRole, l.Image);
    }
}

// Stores the pupil and leaves the rows as they are until the next LoadRecap.
void TFrmRecapitulatifDisciplineProf::OnStudentSelected(TEleve *eleve)
{
    m_eleve = eleve;
}

void TFrmRecapitulatifDisciplineProf::OnRefresh()
{
    LoadRecap();
}

void TFrmRecapitulatifDisciplineProf::customEvent(QEvent *event)
{
    // Custom events of any other class have no message parameters to read and go to QWidget.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        OnStudentSelected(m->WParamAs<TEleve>());
        break;
    case MSG_RAPPORT_COMPORTEMENT:
        OnRefresh();
        break;
    case MSG_ANNEE_CHANGEE:
        // The pupils of the year shown before are gone.
        m_eleve = nullptr;
        // The cast succeeds when the form sits inside the main window, which then supplies the
        // school object of the new year. It has to be stored before LoadRecap uses it.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        LoadRecap();
        break;
    default:
        break;
    }
}

void InstallRecapitulatifDisciplineProfCommand()
{
    TModuleCommand c;
    c.Module = kModuleProfesseur;
    c.ObjectName = QStringLiteral("btnSuiviDisciplinaire");
    c.Caption = QStringLiteral("Suivi disciplinaire");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRecapitulatifDisciplineProf(parent); },
                                 kTagRecapProf))
            return;
        auto *form = qobject_cast<TFrmRecapitulatifDisciplineProf *>(main.DockedForm());
        if (!form)
            return;
        // Both calls come before show(), because the first showing loads the rows with these
        // values.
        form->Init(main.Ecole(), main.ProfesseurId());
        form->OnStudentSelected(main.EleveSelectionne());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
