/*
 * Shows a composite of report cards in an embedded report preview and offers printing, printer
 * set-up, zoom and paging from its own tool bar. The panel starts with a label saying that no
 * print model is defined; AfficheComposite prepares the composite, then creates the preview and
 * brings it to the front. Until then m_apercu is null and the buttons that need it do nothing.
 * Call AfficheComposite before Montre, which blocks until the window closes. The composite is
 * referred to, not owned, and must stay alive as long as the preview.
 */
#include "reportcard/ui/Frm_Preview_Bul.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *PrvBouton(QWidget *parent, const char *nom, const QString &texte, const QString &bulle)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Returned by reference so that a caller can install a hook as well as read it. The static is
// built on first use and shared by all instances, so an installed hook stays until it is replaced.
std::function<int(TForm2 &)> &TForm2::CrochetAffichage()
{
    static std::function<int(TForm2 &)> crochet;
    return crochet;
}

TForm2::TForm2(QWidget *owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint),
      frPreview1(new QStackedWidget(this)), lblVide(new QLabel(this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Aperçu des bulletins"));
    auto *barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("ToolBar1"));
    btnFermer = PrvBouton(barre, "btnFermer", QStringLiteral("Fermer"), QStringLiteral("Fermer la fenêtre"));
    ToolButton1 = PrvBouton(barre, "ToolButton1", QStringLiteral("Imprimer"), QStringLiteral("Imprimer"));
    ToolButton10 = PrvBouton(barre, "ToolButton10", QStringLiteral("Imprimante"),
                             QStringLiteral("Paramètres de l'imprimante"));
    cbZoom = new QComboBox(barre);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setToolTip(QStringLiteral("Zoom"));
    // The item data tells the two sorts of zoom apart: -1 and -2 stand for the fitted modes, a
    // positive number is a percentage. ZoomChange depends on these values, not on the texts or
    // their order.
    cbZoom->addItem(QStringLiteral("Pleine largeur"), -1);
    cbZoom->addItem(QStringLiteral("Page entière"), -2);
    for (int pourcent : {25, 50, 75, 100, 150, 200})
        cbZoom->addItem(QStringLiteral("%1 %").arg(pourcent), pourcent);
    btnPagePrecedente = PrvBouton(barre, "btnPagePrecedente", QStringLiteral("<"), QStringLiteral("Page Précédente"));
    btnPageSuivante = PrvBouton(barre, "btnPageSuivante", QStringLiteral(">"), QStringLiteral("Page Suivante"));
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(2, 2, 2, 2);
    for (QWidget *w : {static_cast<QWidget *>(btnFermer), static_cast<QWidget *>(ToolButton1),
                       static_cast<QWidget *>(ToolButton10), static_cast<QWidget *>(cbZoom),
                       static_cast<QWidget *>(btnPagePrecedente), static_cast<QWidget *>(btnPageSuivante)})
        ligne->addWidget(w);
    ligne->addStretch();

    frPreview1->setObjectName(QStringLiteral("frPreview1"));
    lblVide->setObjectName(QStringLiteral("lblVide"));
    lblVide->setAlignment(Qt::AlignCenter);
    lblVide->setWordWrap(true);
    lblVide->setText(QStringLiteral("Aucun modèle d'impression de bulletin n'a été défini. Veuillez consulter l'aide "
                                    "accessible à partir du menu Aide -> Bulletins -> Référentiel des bulletins FWB"));
    frPreview1->addWidget(lblVide);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(barre);
    colonne->addWidget(frPreview1, 1);

    connect(btnFermer, &QToolButton::clicked, this, &QDialog::reject);
    connect(ToolButton1, &QToolButton::clicked, this, &TForm2::ToolButton1Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TForm2::ToolButton10Click);
    // Connected after the items are added, since the first addItem changes the current index and
    // would already call ZoomChange.
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TForm2::ZoomChange);
    connect(btnPagePrecedente, &QToolButton::clicked, this, [this] {
        if (m_apercu)
            m_apercu->GoToPage(m_apercu->PageIndex() - 1);
    });
    connect(btnPageSuivante, &QToolButton::clicked, this, [this] {
        if (m_apercu)
            m_apercu->GoToPage(m_apercu->PageIndex() + 1);
    });
    resize(900, 700);
}

// The order matters: the preview goes first, then the pages. Left to Qt, the child preview would
// be deleted in the base destructor, after m_pages is gone.
TForm2::~TForm2()
{
    // The preview refers to the composite, which the pages hold.
    delete m_apercu;
    m_apercu = nullptr;
    m_pages.LibererPages();
}

bool TForm2::AfficheComposite(TCompositeReport &composite)
{
    m_composite = &composite;
    if (!composite.Prepare()) {
        ShowError(composite.ErrorText());
        return false;
    }
    // Built once, on the first successful preparation; later calls reuse it and return to its
    // first page.
    if (!m_apercu) {
        m_apercu = new TFrmReportPreview(composite, frPreview1);
        // Qt::Widget takes away the window flags so that the preview sits inside the panel, and
        // its own tools are hidden because this form's bar replaces them.
        m_apercu->setWindowFlags(Qt::Widget);
        m_apercu->tbOutils->hide();
        frPreview1->addWidget(m_apercu);
    }
    frPreview1->setCurrentWidget(m_apercu);
    m_apercu->GoToPage(0);
    return true;
}

int TForm2::Montre()
{
    // An installed hook replaces the whole modal show, and its result becomes this method's
    // result.
    if (CrochetAffichage())
        return CrochetAffichage()(*this);
    setWindowState(windowState() | Qt::WindowMaximized);
    return ShowModal(*this);
}

void TForm2::ToolButton1Click()
{
    if (!m_composite || !m_apercu)
        return;
    QPrinter &imprimante = m_apercu->Printer();
    // The printer belongs to the preview and keeps its settings between jobs. Range and copies are
    // reset so that each click prints the full run once.
    imprimante.setPrintRange(QPrinter::AllPages);
    imprimante.setCopyCount(1);
    // Without a destination the run is offered as a PDF, and nothing goes to the printer.
    if (!HasPrintDestination(imprimante)) {
        OfferPdfInsteadOfPrint(*m_composite, this);
        return;
    }
    if (!PrintReportOnPrinter(*m_composite, imprimante))
        ShowError(m_composite->ErrorText());
}

void TForm2::ToolButton10Click()
{
    if (!m_composite || !m_apercu)
        return;
    m_apercu->actConfigurationClick();
    // The composite is prepared again after the set-up so that its pages follow the settings now
    // in force. The view returns to page 0, as the former page may no longer exist.
    if (m_composite->Prepare())
        m_apercu->GoToPage(0);
    else
        ShowError(m_composite->ErrorText());
}

// Turns the item data back into a zoom mode: "Pleine largeur" carries -1, and "150 %" carries 150,
// which is passed on as the percentage.
void TForm2::ZoomChange(int index)
{
    if (!m_apercu)
        return;
    const int valeur = cbZoom->itemData(index).toInt();
    if (valeur == -1)
        m_apercu->SetZoomMode(TFrmReportPreview::TZoomMode::FitWidth);
    else if (valeur == -2)
        m_apercu->SetZoomMode(TFrmReportPreview::TZoomMode::WholePage);
    else
        m_apercu->SetZoomMode(TFrmReportPreview::TZoomMode::Percent, valeur);
}
