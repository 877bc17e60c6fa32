/*
 * Lets the user pick an annexe, a session and optionally a pupil, then prints that annexe through
 * a report-card form that is never shown. SetEcole only marks the lists as out of date; the next
 * show fills them through FormShow. Button1Click turns the selected row back into an entry of
 * m_annexes, lets ChoixImpressionAnnexe settle the pupil and the print settings, and hands them to
 * the form.
 */
#include "pedagogy/ui/Frm_VerificationAnnexe.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRoleLigneAnnexe = Qt::UserRole;

// Shows the wait cursor for the life of the object, so each return path restores it. Qt stacks
// override cursors, and a copy would restore one too many, hence the deleted copies.
struct TSablierAnnexe
{
    TSablierAnnexe() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSablierAnnexe() { QApplication::restoreOverrideCursor(); }
    TSablierAnnexe(const TSablierAnnexe &) = delete;
    TSablierAnnexe &operator=(const TSablierAnnexe &) = delete;
};

} // namespace

TFrmVerificationAnnexe::TFrmVerificationAnnexe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVerificationAnnexe"));
    setWindowTitle(QStringLiteral("Ecran de vérificaiton des annexes"));
    resize(760, 460);
    auto *racine = new QHBoxLayout(this);

    lvAnnexes = new QTreeWidget(this);
    lvAnnexes->setObjectName(QStringLiteral("lvAnnexes"));
    lvAnnexes->setRootIsDecorated(false);
    lvAnnexes->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAnnexes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAnnexes->setHeaderLabels({QStringLiteral("N° Annexe"), QStringLiteral("Libellé")});
    lvAnnexes->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    racine->addWidget(lvAnnexes, 1);

    auto *droite = new QVBoxLayout;
    cmbSession = new QComboBox(this);
    cmbSession->setObjectName(QStringLiteral("cmbSession"));
    cmbSession->addItems({QStringLiteral("1re session"), QStringLiteral("2e session")});
    cmbEleve = new QComboBox(this);
    cmbEleve->setObjectName(QStringLiteral("cmbEleve"));
    cmbEleve->setMinimumWidth(240);
    Button1 = new QPushButton(QStringLiteral("Imprimer"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    droite->addWidget(new QLabel(QStringLiteral("Session :"), this));
    droite->addWidget(cmbSession);
    droite->addWidget(new QLabel(QStringLiteral("Elève :"), this));
    droite->addWidget(cmbEleve);
    droite->addWidget(Button1);
    droite->addStretch(1);
    racine->addLayout(droite);

    connect(Button1, &QPushButton::clicked, this, &TFrmVerificationAnnexe::Button1Click);
}

// Lists already on screen are not refreshed by this call; they are filled again at the next show.
void TFrmVerificationAnnexe::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    m_rempli = false;
}

void TFrmVerificationAnnexe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_rempli)
        FormShow();
}

// Also runs without a year: the lists are then left empty and count as filled until SetEcole is
// called again.
void TFrmVerificationAnnexe::FormShow()
{
    m_rempli = true;
    lvAnnexes->clear();
    cmbEleve->clear();
    cmbSession->setCurrentIndex(0);
    m_annexes.clear();
    if (!m_ecole)
        return;
    m_annexes = ListeAnnexesVerification(*m_ecole);
    for (int i = 0; i < m_annexes.size(); ++i) {
        auto *item = new QTreeWidgetItem(lvAnnexes, {m_annexes.at(i).Numero, m_annexes.at(i).Libelle});
        // The row carries its index in m_annexes, so the list and the tree must always be refilled
        // together.
        item->setData(0, kRoleLigneAnnexe, i);
    }
    // The blank first entry has no data, which Button1Click reads as a null pupil, meaning none
    // was chosen.
    cmbEleve->addItem(QString());
    for (const TEleveAnnexe &e : ElevesVerificationAnnexe(*m_ecole))
        cmbEleve->addItem(e.Texte, QVariant::fromValue(static_cast<void *>(e.Eleve)));
}

void TFrmVerificationAnnexe::Button1Click()
{
    QTreeWidgetItem *item = lvAnnexes->currentItem();
    // A tree can have a current item that is not selected, so both are checked.
    if (!item || !item->isSelected() || !m_ecole) {
        ShowMessage(kAnnexeNonChoisie);
        return;
    }
    const TLigneAnnexe &ligne = m_annexes.at(item->data(0, kRoleLigneAnnexe).toInt());
    auto *choisi = static_cast<TEleve *>(cmbEleve->currentData().value<void *>());
    // Declared before the form, so it is destroyed after it and the wait cursor lasts until the
    // form is gone.
    TSablierAnnexe sablier;
    TFrmBulletinEleve bulletin(this);
    // Lets the form do its work without appearing on the screen.
    bulletin.setAttribute(Qt::WA_DontShowOnScreen);
    bulletin.hide();
    // The combo index starts at 0 and the session number at 1, so "2e session" gives 2.
    bulletin.InitBulletin(m_ecole, true, cmbSession->currentIndex() + 1, nullptr, -1, nullptr, false);
    const TImpressionAnnexe impression = ChoixImpressionAnnexe(*m_ecole, ligne, choisi);
    // Null when no pupil could be settled for this annexe; nothing is printed then.
    if (!impression.Eleve) {
        ShowMessage(kAnnexeSansEleve);
        return;
    }
    bulletin.PrintCertificats({impression.Eleve}, impression.Filtre, impression.AttestationId,
                              impression.ToutesSessions);
}

// The window lives on the stack for one modal run. The year is set before ShowModal because
// showing the window is what fills its lists.
void RegisterVerificationAnnexeCommand()
{
    TModuleCommand c;
    c.ObjectName = QStringLiteral("VerificationAnnexes1");
    c.Caption = QStringLiteral("Verification Annexes");
    c.Action = [](TFrmMain &main) {
        TFrmVerificationAnnexe fenetre(&main);
        fenetre.SetEcole(main.Ecole());
        ShowModal(fenetre);
    };
    RegisterMenuCommand(std::move(c));
}
