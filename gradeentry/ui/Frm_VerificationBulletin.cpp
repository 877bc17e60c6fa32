/*
 * Shows a docked window that runs a series of report-card set-up checks and displays each result
 * in its own folding panel. FormShow folds the panels, puts them in the waiting state and starts
 * Timer1; the first timeout, like the refresh button, leads to Button1Click, which runs the checks
 * one after another and hands each result to its panel's Affiche. The panels toggle nothing on
 * their own: a click on the details link is signalled to the window, which calls BasculeDetails.
 * Init must come before the timer fires, because without a year Button1Click returns at once.
 */
#include "gradeentry/ui/Frm_VerificationBulletin.h"

#include "core/ConstantLists.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kAfficherDetails = QStringLiteral("Afficher les détails ...");
const QString kMasquerDetails = QStringLiteral("Masquer les détails ...");

// The status pictures: 0 success, 1 problems, 2 waiting.
QPixmap ImageStatutVerification(int index)
{
    // The index goes straight into the array without a test, so callers must keep to 0, 1 or 2.
    const QStyle::StandardPixmap images[] = {QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxWarning,
                                             QStyle::SP_BrowserReload};
    return QApplication::style()->standardIcon(images[index]).pixmap(24, 24);
}

// Restores the cursor however the checks end.
struct TSablierVerification
{
    // Qt stacks override cursors, so each set needs exactly one restore; copying is disabled
    // because a copy would restore a second time.
    TSablierVerification() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSablierVerification() { QApplication::restoreOverrideCursor(); }
    TSablierVerification(const TSablierVerification &) = delete;
    TSablierVerification &operator=(const TSablierVerification &) = delete;
};

} // namespace

// The extern declaration in the header gives this constant external linkage, which a
// namespace-scope const would otherwise lack. The closing line break puts the exception's message
// on a line of its own.
const QString kVerificationEchouee =
    QStringLiteral("La vérification du paramètrage des bulletins a échoué :\n");

// ---------------------------------------------------------------- folding panel

TPanneauVerification::TPanneauVerification(const QString &nom, TVerificationBulletin verification,
                                           QWidget *parent)
    : QWidget(parent), Verification(verification)
{
    // The name is also the prefix of the children's object names: "PanMatProf" gives
    // "PanMatProfBarre", "PanMatProfStatut" and "PanMatProfListe". Renaming a panel therefore
    // renames its children too.
    setObjectName(nom);
    // Needed for the Window colour chosen in Deplie to be painted; a plain child widget does not
    // fill its own background.
    setAutoFillBackground(true);
    auto *corps = new QVBoxLayout(this);
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(0);

    Barre = new QWidget(this);
    Barre->setObjectName(nom + QStringLiteral("Barre"));
    auto *barre = new QHBoxLayout(Barre);
    // The link stays 20 pixels from the group's right edge.
    barre->setContentsMargins(4, 2, 20, 2);
    imgStatut = new QLabel(Barre);
    imgStatut->setObjectName(nom + QStringLiteral("Statut"));
    imgStatut->setFixedSize(24, 24);
    lblResultat = new QLabel(LibelleAvantVerification(verification), Barre);
    lblResultat->setObjectName(nom + QStringLiteral("Resultat"));
    QFont gras = lblResultat->font();
    gras.setBold(true);
    lblResultat->setFont(gras);
    // The "#" target leads nowhere; it only turns the text into a link so that the label emits
    // linkActivated, which is passed on as DetailsClicked.
    lblDetails =
        new QLabel(QStringLiteral("<a href=\"#\">") + kAfficherDetails + QStringLiteral("</a>"), Barre);
    lblDetails->setObjectName(nom + QStringLiteral("Details"));
    lblDetails->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Stays hidden until Affiche receives a result with a problem, so there is nothing to unfold
    // before the first check.
    lblDetails->hide();
    connect(lblDetails, &QLabel::linkActivated, this, [this] { Q_EMIT DetailsClicked(); });
    barre->addWidget(imgStatut);
    barre->addWidget(lblResultat, 1);
    barre->addWidget(lblDetails);
    corps->addWidget(Barre);

    lvListe = new QTreeWidget(this);
    lvListe->setObjectName(nom + QStringLiteral("Liste"));
    lvListe->setRootIsDecorated(false);
    lvListe->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvListe->setHeaderLabels(ColonnesVerification(verification));
    lvListe->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvListe->setMinimumHeight(160);
    corps->addWidget(lvListe);
    // Comes last because folding touches both the list and the link, which must exist by then.
    Plie();
}

bool TPanneauVerification::Deplie() const
{
    // Asks isHidden and not isVisible: the latter is also false while a parent is not shown, which
    // would make an unfolded list look folded.
    return !lvListe->isHidden();
}

void TPanneauVerification::Deplie(bool deplie)
{
    lvListe->setVisible(deplie);
    QPalette p = palette();
    // The folded colour is taken from the application's palette, since this panel's own palette
    // may still hold the white of the unfolded state.
    p.setColor(QPalette::Window,
               deplie ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button));
    setPalette(p);
    // The text names what the next click will do, so it is rewritten at each change of state.
    lblDetails->setText(QStringLiteral("<a href=\"#\">") + (deplie ? kMasquerDetails : kAfficherDetails) +
                        QStringLiteral("</a>"));
}

void TPanneauVerification::Plie()
{
    Deplie(false);
}

void TPanneauVerification::BasculeDetails()
{
    Deplie(!Deplie());
}

void TPanneauVerification::Attente()
{
    // Changes the picture only; the result text and the link of an earlier run stay until Affiche
    // replaces them.
    imgStatut->setPixmap(ImageStatutVerification(2));
}

void TPanneauVerification::Affiche(const TResultatVerification &resultat)
{
    lvListe->clear();
    lblResultat->setText(resultat.Libelle);
    imgStatut->setPixmap(ImageStatutVerification(resultat.Probleme() ? 1 : 0));
    lblDetails->setVisible(resultat.Probleme());
    // A success hides the link, so a list left open could no longer be closed by the user: it is
    // folded here. With a problem the fold state is left alone, and a refresh keeps an open list
    // open.
    if (!resultat.Probleme()) {
        Plie();
        return;
    }
    // The rows are collected first and added in one call; the tree then owns them and deletes them
    // at the next clear.
    QList<QTreeWidgetItem *> items;
    for (const QStringList &ligne : resultat.Lignes)
        items << new QTreeWidgetItem(ligne);
    lvListe->addTopLevelItems(items);
}

// ---------------------------------------------------------------- window

TFrmVerificationBulletin::TFrmVerificationBulletin(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmVerificationBulletin"));
    setWindowTitle(QStringLiteral("Vérification du paramètrage des bulletins"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto *titre = new QWidget(this);
    auto *ligneTitre = new QHBoxLayout(titre);
    lblTitre = new QLabel(QStringLiteral("Vérification du paramètrage des bulletins"), titre);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont grand = lblTitre->font();
    grand.setBold(true);
    grand.setPointSizeF(grand.pointSizeF() * 1.3);
    lblTitre->setFont(grand);
    SpeedButton1 = new QToolButton(titre);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    SpeedButton1->setToolTip(QStringLiteral("Réactualiser les informations"));
    ligneTitre->addWidget(lblTitre, 1);
    ligneTitre->addWidget(SpeedButton1);
    racine->addWidget(titre);

    AdvPanelGroup1 = new QScrollArea(this);
    AdvPanelGroup1->setObjectName(QStringLiteral("AdvPanelGroup1"));
    AdvPanelGroup1->setWidgetResizable(true);
    auto *groupe = new QWidget(AdvPanelGroup1);
    auto *panneaux = new QVBoxLayout(groupe);
    panneaux->setContentsMargins(4, 4, 4, 4);
    PanTroncCommun = new TPanneauVerification(QStringLiteral("PanTroncCommun"),
                                              TVerificationBulletin::TroncCommun, groupe);
    btnAideTroncCommun = new QPushButton(QStringLiteral(" Aide sur le tronc commun"), PanTroncCommun->Barre);
    btnAideTroncCommun->setObjectName(QStringLiteral("btnAideTroncCommun"));
    btnAideTroncCommun->setToolTip(QStringLiteral("Aide sur le tronc commun"));
    // Read once, when the window is built: an address set later shows the button only in a new
    // window.
    btnAideTroncCommun->setVisible(!AdresseAideTroncCommun().isEmpty());
    // Position 2 falls between the result text (1) and the details link (2 until now). The cast
    // relies on the panel's constructor having given Barre a QHBoxLayout.
    static_cast<QHBoxLayout *>(PanTroncCommun->Barre->layout())->insertWidget(2, btnAideTroncCommun);
    PanMatProf = new TPanneauVerification(QStringLiteral("PanMatProf"),
                                          TVerificationBulletin::MatieresProfesseur, groupe);
    PanEleveProf = new TPanneauVerification(QStringLiteral("PanEleveProf"),
                                            TVerificationBulletin::ElevesProfesseur, groupe);
    PanBulletin =
        new TPanneauVerification(QStringLiteral("PanBulletin"), TVerificationBulletin::Bulletins, groupe);
    for (TPanneauVerification *p : {PanTroncCommun, PanMatProf, PanEleveProf, PanBulletin})
        panneaux->addWidget(p);
    // Takes up the spare height, so folded panels stay packed at the top instead of spreading out.
    panneaux->addStretch(1);
    AdvPanelGroup1->setWidget(groupe);
    racine->addWidget(AdvPanelGroup1, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Half a second between FormShow and the checks. The timer repeats by itself, and it is
    // Timer1Timer that stops it after one round.
    Timer1->setInterval(500);
    Timer1->setSingleShot(false);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmVerificationBulletin::SpeedButton1Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmVerificationBulletin::Timer1Timer);
    connect(PanTroncCommun, &TPanneauVerification::DetailsClicked, this,
            &TFrmVerificationBulletin::lblPanTroncCommunClick);
    connect(PanMatProf, &TPanneauVerification::DetailsClicked, this,
            &TFrmVerificationBulletin::lblMatProfClick);
    connect(PanEleveProf, &TPanneauVerification::DetailsClicked, this,
            &TFrmVerificationBulletin::lblEleveProfClick);
    connect(PanBulletin, &TPanneauVerification::DetailsClicked, this,
            &TFrmVerificationBulletin::lblPanBulletinClick);
    connect(btnAideTroncCommun, &QPushButton::clicked, this,
            &TFrmVerificationBulletin::btnAideTroncCommunClick);
}

void TFrmVerificationBulletin::Init(TEcole *ecole)
{
    // Only keeps the pointer and runs no check; the object must outlive its use by the window.
    m_ecole = ecole;
}

QString TFrmVerificationBulletin::AdresseAideTroncCommun()
{
    // A missing key gives an empty string, and trimming makes a value of blanks count as unset
    // too.
    return QSettings().value(QStringLiteral("Deploiement/AideTroncCommun")).toString().trimmed();
}

TPanneauVerification *TFrmVerificationBulletin::Panneau(TVerificationBulletin v) const
{
    // Bulletins leaves the switch for the final return, so the result is a panel for whatever
    // value comes in.
    switch (v) {
    case TVerificationBulletin::TroncCommun:
        return PanTroncCommun;
    case TVerificationBulletin::MatieresProfesseur:
        return PanMatProf;
    case TVerificationBulletin::ElevesProfesseur:
        return PanEleveProf;
    case TVerificationBulletin::Bulletins:
        break;
    }
    return PanBulletin;
}

void TFrmVerificationBulletin::FormShow()
{
    for (TVerificationBulletin v : kVerificationsBulletin) {
        TPanneauVerification *p = Panneau(v);
        p->Plie();
        p->Attente();
    }
    // Hiding also sets the maximum height to 0, so showing the panel again must lift that limit;
    // otherwise it would come back with no height.
    if (VerificationTroncCommunVisible()) {
        PanTroncCommun->show();
        PanTroncCommun->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        PanTroncCommun->hide();
        PanTroncCommun->setMaximumHeight(0);
    }
    AdvPanelGroup1->widget()->update();
    // The window is painted before the database work starts.
    Timer1->start();
}

void TFrmVerificationBulletin::Timer1Timer()
{
    // Stopped before the checks start; a repeating timer left running would launch them again
    // every 500 ms.
    Timer1->stop();
    Button1Click();
}

void TFrmVerificationBulletin::SpeedButton1Click()
{
    Button1Click();
}

void TFrmVerificationBulletin::Button1Click()
{
    if (!m_ecole)
        return;
    TSablierVerification sablier;
    try {
        // The common-core check runs even while its panel is hidden.
        for (TVerificationBulletin v : kVerificationsBulletin) {
            TPanneauVerification *p = Panneau(v);
            // Affiche clears the list as well, but only once the check has returned. Clearing here
            // means that a check that throws leaves no rows of an earlier run behind.
            p->lvListe->clear();
            p->Affiche(VerifieParametrageBulletins(*m_ecole, v));
            // The loop keeps the event loop from running, so the bar is painted at once to show
            // progress check by check.
            p->Barre->repaint();
        }
    } catch (const Exception &e) {
        ShowError(kVerificationEchouee + e.Message());
    }
}

void TFrmVerificationBulletin::lblPanTroncCommunClick()
{
    PanTroncCommun->BasculeDetails();
}

void TFrmVerificationBulletin::lblMatProfClick()
{
    PanMatProf->BasculeDetails();
}

void TFrmVerificationBulletin::lblEleveProfClick()
{
    PanEleveProf->BasculeDetails();
}

void TFrmVerificationBulletin::lblPanBulletinClick()
{
    PanBulletin->BasculeDetails();
}

void TFrmVerificationBulletin::btnAideTroncCommunClick()
{
    // Read again at the click, so a changed address is followed and one removed since the window
    // was built opens nothing.
    const QString adresse = AdresseAideTroncCommun();
    if (!adresse.isEmpty())
        QDesktopServices::openUrl(QUrl(adresse));
}

void RegisterVerificationBulletinCommand()
{
    TModuleCommand c;
    // The module is the position of "Bulletins" in ModulesDroits, and so follows the order of that
    // list; indexOf gives -1 if the name is absent.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    c.ObjectName = QStringLiteral("btnVerificationBulletin");
    c.Caption = QStringLiteral("Vérification du paramètrage des bulletins");
    // btnVerificationBulletinClick
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmVerificationBulletin(parent); }, 0))
            return;
        // The cast gives null when the docked form is of another class, and the command then
        // stops.
        auto *form = qobject_cast<TFrmVerificationBulletin *>(main.DockedForm());
        if (!form)
            return;
        // Init precedes FormShow because the latter starts the timer whose checks need the year.
        form->Init(main.Ecole());
        form->show();
        form->FormShow();
    };
    RegisterModuleCommand(std::move(c));
}
