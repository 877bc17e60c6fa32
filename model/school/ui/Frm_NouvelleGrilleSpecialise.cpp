/*
 * Guides the user through naming a new SPES timetable grid and, where older index codes exist for
 * the same form and phase, linking it to one of them. Initialise fills the pages and picks the
 * route; nextId follows it, skipping the index page when there is no code to offer. Choices gather
 * in CodeIndex, ClassesConcernees and the summary labels, and accept hands them to LinkSpesGrid in
 * one go, so nothing is saved before the end. Initialise must run before the wizard is shown,
 * since it also sets the start page.
 */
#include "model/school/ui/Frm_NouvelleGrilleSpecialise.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolYearServices.h"
#include "model/school/ui/Frm_ApercuImage.h"
#include "model/student/Class_Eleve.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString TFrmNouvelleGrilleSpecialise::kTitreImageSiel =
    QStringLiteral("   Nouvelle zone \"Grille Horaire\" dans SIEL");
const QString TFrmNouvelleGrilleSpecialise::kTitreImageSpes =
    QStringLiteral("   Détail des informations de l'application SPES");
// This text is both a list entry and a value that ChoixCodeIndex compares against, so the two uses
// must keep sharing the constant.
const QString TFrmNouvelleGrilleSpecialise::kAucunIndex = QStringLiteral("Aucun index correspondant");

namespace {

QLabel *SpesLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Builds a label that acts as a link. The target "#" leads nowhere: a click just emits
// linkActivated, which the constructor connects to an action. The text is escaped because the
// label renders it as rich text.
QLabel *SpesLink(QWidget *parent, const char *name, const QString &text)
{
    auto *l = SpesLabel(parent, name, QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

QLabel *SpesBold(QWidget *parent, const char *name)
{
    QLabel *l = SpesLabel(parent, name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The identifier, form and phase on a page.
void SpesFacts(QWidget *page, QGridLayout *grid, int row, QLabel *grille, QLabel *forme, QLabel *phase)
{
    // The block takes three rows from the given one, in columns 0 and 1. Callers rely on this:
    // step 2 puts the grid's name in column 2, and the end page adds its own line at row 3.
    grid->addWidget(
        new QLabel(QStringLiteral("Une nouvelle grille horaire SPES vient d'être détectée par Quio :"), page),
        row, 0);
    grid->addWidget(grille, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Forme : "), page), row + 1, 0, Qt::AlignRight);
    grid->addWidget(forme, row + 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Phase : "), page), row + 2, 0, Qt::AlignRight);
    grid->addWidget(phase, row + 2, 1);
}

QFrame *SpesPanel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// A drawn stand-in of an application screen: title bar, a form of labelled
// fields, the field of interest framed in red.
QPixmap SpesScreen(const QString &application, const QStringList &fields, int highlighted)
{
    const int rowHeight = 34;
    // The height follows the number of fields: six give 80 + 34 * 6 = 284 pixels, five give 250.
    QPixmap pixmap(640, 80 + rowHeight * static_cast<int>(fields.size()));
    pixmap.fill(QColor(0xF3, 0xF5, 0xF8));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, pixmap.width(), 36, QColor(0x1F, 0x4E, 0x79));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(12, 0, pixmap.width() - 24, 36), Qt::AlignVCenter | Qt::AlignLeft, application);
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    for (int i = 0; i < fields.size(); ++i) {
        // Rows start below the 36-pixel title bar: field 0 at y = 52, field 4 at 52 + 34 * 4 =
        // 188.
        const int y = 52 + rowHeight * i;
        // Each field is written "label|value". Reading the parts with value() gives an empty
        // string instead of an out-of-range access when the separator is absent.
        const QStringList parts = fields.at(i).split(QLatin1Char('|'));
        p.setPen(QColor(0x33, 0x33, 0x33));
        p.drawText(QRect(16, y, 220, 24), Qt::AlignVCenter | Qt::AlignRight, parts.value(0));
        p.fillRect(QRect(250, y, 360, 24), Qt::white);
        p.setPen(QColor(0x99, 0x99, 0x99));
        p.drawRect(QRect(250, y, 360, 24));
        p.setPen(Qt::black);
        p.drawText(QRect(258, y, 344, 24), Qt::AlignVCenter | Qt::AlignLeft, parts.value(1));
        // The index counts from 0, and one outside the list simply draws no frame. The frame
        // starts 5 pixels above the field and is 34 high, so it encloses the 24-pixel box.
        if (i == highlighted) {
            p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 3));
            p.drawRoundedRect(QRect(8, y - 5, 610, 34), 6, 6);
        }
    }
    return pixmap;
}

} // namespace

QPixmap TFrmNouvelleGrilleSpecialise::ImageSiel()
{
    // The final argument, 4, frames the fifth field, "Grille Horaire". It must follow if fields
    // are added or moved before it.
    return SpesScreen(QStringLiteral("SIEL - Fiche de l'élève"),
                      {QStringLiteral("Nom|DUPONT"), QStringLiteral("Prénom|Jeanne"),
                       QStringLiteral("Forme|3"), QStringLiteral("Phase|2"),
                       QStringLiteral("Grille Horaire|G-2025-0412"), QStringLiteral("Classe|3P")},
                      4);
}

QPixmap TFrmNouvelleGrilleSpecialise::ImageSpes()
{
    // Index 0 frames "Identifiant", whose sample value is the same as the one framed in the SIEL
    // picture, so that the user sees the two belong together.
    return SpesScreen(QStringLiteral("SPES - Grille horaire"),
                      {QStringLiteral("Identifiant|G-2025-0412"),
                       QStringLiteral("Intitulé|Forme 3 phase 2 - Horeca"), QStringLiteral("Forme|3"),
                       QStringLiteral("Phase|2"), QStringLiteral("Secteur|Horeca")},
                      0);
}

// Builds the four pages and their connections; the data comes later through Initialise. The pages
// are created without a parent and pass to the wizard in the setPage calls at the end. Object
// names repeat the member names, so widgets can be found by name.
TFrmNouvelleGrilleSpecialise::TFrmNouvelleGrilleSpecialise(QWidget *parent)
    : QWizard(parent), wpWelcomePage(new QWizardPage), wpEtape1(new QWizardPage), wpEtape2(new QWizardPage),
      wmEndPage(new QWizardPage)
{
    setObjectName(QStringLiteral("FrmNouvelleGrilleSpecialise"));
    setWindowTitle(QStringLiteral("Liaison Grille Horaire SPES"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setButtonText(QWizard::BackButton, QStringLiteral("< Précédent"));
    setButtonText(QWizard::NextButton, QStringLiteral("Suivant >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Terminer"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));

    // Welcome page.
    wpWelcomePage->setObjectName(QStringLiteral("wpWelcomePage"));
    wpWelcomePage->setTitle(QStringLiteral("Migration des grilles horaires en provenance de SPES"));
    {
        auto *texte = new QLabel(
            QStringLiteral("Depuis le 10 octobre 2025, SIEL n'exporte plus le \"CODE INDEX\" des élèves.\n"
                           "Les grilles horaires sont désormais définies dans l'application SPES et "
                           "identifiées par de nouveaux codes.\n"
                           "Quio vous demande de nommer chaque nouvelle grille et, si elle remplace un "
                           "ancien code index, de l'y relier."),
            wpWelcomePage);
        texte->setObjectName(QStringLiteral("lblAccueil"));
        texte->setWordWrap(true);
        auto vignette = [this](const char *name, const QPixmap &image) {
            auto *b = new QToolButton(wpWelcomePage);
            b->setObjectName(QLatin1String(name));
            b->setAutoRaise(true);
            b->setIcon(QIcon(image));
            // The icon height keeps the picture's proportions in whole pixels: 640 by 284 becomes
            // 240 by 106, and 640 by 250 becomes 240 by 93.
            b->setIconSize(QSize(240, 240 * image.height() / image.width()));
            b->setCursor(Qt::PointingHandCursor);
            return b;
        };
        imgSiel = vignette("imgSiel", ImageSiel());
        imgSpes = vignette("imgSpes", ImageSpes());
        lnkImageSiel = SpesLink(wpWelcomePage, "lnkImageSiel", QStringLiteral("(Voir l'image)"));
        lnkImageSpes = SpesLink(wpWelcomePage, "lnkImageSpes", QStringLiteral("(Voir l'image)"));
        auto *images = new QGridLayout;
        images->addWidget(imgSiel, 0, 0, Qt::AlignCenter);
        images->addWidget(imgSpes, 0, 1, Qt::AlignCenter);
        images->addWidget(lnkImageSiel, 1, 0, Qt::AlignCenter);
        images->addWidget(lnkImageSpes, 1, 1, Qt::AlignCenter);
        auto *layout = new QVBoxLayout(wpWelcomePage);
        layout->addWidget(texte);
        layout->addLayout(images);
        layout->addStretch();
        // The thumbnail and the link below it open the same preview; 1 stands for the SIEL picture
        // and 2 for the SPES one.
        connect(imgSiel, &QToolButton::clicked, this, [this] { ApercuImage(1); });
        connect(imgSpes, &QToolButton::clicked, this, [this] { ApercuImage(2); });
        connect(lnkImageSiel, &QLabel::linkActivated, this, [this] { ApercuImage(1); });
        connect(lnkImageSpes, &QLabel::linkActivated, this, [this] { ApercuImage(2); });
    }

    // Step 1.
    wpEtape1->setObjectName(QStringLiteral("wpEtape1"));
    wpEtape1->setTitle(QStringLiteral("Ajout d'un nouvel identifiant de Grille Horaire"));
    {
        lblGrille = SpesBold(wpEtape1, "lblGrille");
        lblForme1 = SpesBold(wpEtape1, "lblForme1");
        lblPhase1 = SpesBold(wpEtape1, "lblPhase1");
        edLibelleGrille = new QLineEdit(wpEtape1);
        edLibelleGrille->setObjectName(QStringLiteral("edLibelleGrille"));
        LieAColonne(edLibelleGrille, QStringLiteral("GRILLE"), QStringLiteral("DESCRIPTIF"));
        QPalette palette = edLibelleGrille->palette();
        palette.setColor(QPalette::Base, RequiredColour());
        edLibelleGrille->setPalette(palette);
        lnkAide = SpesLink(wpEtape1, "lnkAide", QStringLiteral("Aide"));
        pnlAide = SpesPanel(wpEtape1, "pnlAide");
        // Without this the panel would not paint the Window colour set on its palette just below.
        pnlAide->setAutoFillBackground(true);
        QPalette aide = pnlAide->palette();
        aide.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
        pnlAide->setPalette(aide);
        lblAide = SpesLabel(pnlAide, "lblAide");
        btnFermerAide = new QPushButton(QStringLiteral("Fermer"), pnlAide);
        btnFermerAide->setObjectName(QStringLiteral("btnFermerAide"));
        auto *aideLayout = new QHBoxLayout(pnlAide);
        aideLayout->addWidget(lblAide, 1);
        aideLayout->addWidget(btnFermerAide, 0, Qt::AlignTop);
        // The explicit hide sets the state that BasculeAide tests, so the first click on the help
        // link opens the panel.
        pnlAide->hide();

        auto *grid = new QGridLayout;
        SpesFacts(wpEtape1, grid, 0, lblGrille, lblForme1, lblPhase1);
        auto *saisie = new QHBoxLayout;
        saisie->addWidget(
            new QLabel(QStringLiteral("Veuillez entrer l'intitulé de la grille horaire : "), wpEtape1));
        saisie->addWidget(edLibelleGrille, 1);
        saisie->addWidget(lnkAide);
        auto *layout = new QVBoxLayout(wpEtape1);
        layout->addLayout(grid);
        layout->addSpacing(12);
        layout->addLayout(saisie);
        layout->addWidget(pnlAide);
        layout->addStretch();
        connect(lnkAide, &QLabel::linkActivated, this, [this] { BasculeAide(); });
        connect(btnFermerAide, &QPushButton::clicked, pnlAide, &QWidget::hide);
    }

    // Step 2.
    wpEtape2->setObjectName(QStringLiteral("wpEtape2"));
    wpEtape2->setTitle(
        QStringLiteral("Liaison de l'identifiant de grille horaire SPES à un Code Index existant"));
    {
        lblGrille2 = SpesBold(wpEtape2, "lblGrille2");
        lblForme2 = SpesBold(wpEtape2, "lblForme2");
        lblPhase2 = SpesBold(wpEtape2, "lblPhase2");
        lblLibelle2 = SpesLabel(wpEtape2, "lblLibelle2");
        lstCodeIndex = new QListWidget(wpEtape2);
        lstCodeIndex->setObjectName(QStringLiteral("lstCodeIndex"));
        lstCodeIndex->setSelectionMode(QAbstractItemView::SingleSelection);
        pnlEleves = SpesPanel(wpEtape2, "pnlEleves");
        lstEleves = new QTreeWidget(pnlEleves);
        lstEleves->setObjectName(QStringLiteral("lstEleves"));
        lstEleves->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Classe")});
        lstEleves->setRootIsDecorated(false);
        lstEleves->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        lblNbEleves = SpesLabel(pnlEleves, "lblNbEleves");
        auto *eleves = new QVBoxLayout(pnlEleves);
        eleves->addWidget(lstEleves);
        eleves->addWidget(lblNbEleves);
        pnlEleves->hide();

        auto *grid = new QGridLayout;
        SpesFacts(wpEtape2, grid, 0, lblGrille2, lblForme2, lblPhase2);
        // Column 2 is left free by SpesFacts, so the name typed in step 1 stands beside the
        // identifier.
        grid->addWidget(lblLibelle2, 0, 2);
        auto *choix = new QHBoxLayout;
        auto *gauche = new QVBoxLayout;
        auto *invite = new QLabel(
            QStringLiteral("Veuillez choisir le code index correspondant à la grille horaire SPES :"),
            wpEtape2);
        invite->setWordWrap(true);
        gauche->addWidget(invite);
        gauche->addWidget(lstCodeIndex);
        choix->addLayout(gauche, 1);
        choix->addWidget(pnlEleves, 2);
        auto *layout = new QVBoxLayout(wpEtape2);
        layout->addLayout(grid);
        layout->addLayout(choix, 1);
        // The signal also fires when the selection is emptied. An empty text then goes to
        // ChoixCodeIndex, which clears the earlier choice and hides the panels that depend on it.
        connect(lstCodeIndex, &QListWidget::itemSelectionChanged, this, [this] {
            const QList<QListWidgetItem *> choisis = lstCodeIndex->selectedItems();
            ChoixCodeIndex(choisis.isEmpty() ? QString() : choisis.first()->text());
        });
    }

    // End page.
    wmEndPage->setObjectName(QStringLiteral("wmEndPage"));
    wmEndPage->setTitle(QStringLiteral("Récapitulatif de la grille horaire SPES"));
    {
        lblGrilleFin = SpesBold(wmEndPage, "lblGrilleFin");
        lblFormeFin = SpesBold(wmEndPage, "lblFormeFin");
        lblPhaseFin = SpesBold(wmEndPage, "lblPhaseFin");
        lblLibelleFin = SpesBold(wmEndPage, "lblLibelleFin");
        // These rows sit in a frame of their own so that ChoixCodeIndex can show or hide them
        // together when the choice changes.
        pnlRemplacement = new QFrame(wmEndPage);
        pnlRemplacement->setObjectName(QStringLiteral("pnlRemplacement"));
        lblIndexFin = SpesBold(pnlRemplacement, "lblIndexFin");
        lblNbElevesFin = SpesBold(pnlRemplacement, "lblNbElevesFin");
        auto *remplacement = new QGridLayout(pnlRemplacement);
        remplacement->setContentsMargins(0, 0, 0, 0);
        remplacement->addWidget(new QLabel(QStringLiteral("Remplacera l'index:"), pnlRemplacement), 0, 0);
        remplacement->addWidget(lblIndexFin, 0, 1);
        remplacement->addWidget(new QLabel(QStringLiteral("Ce remplacement affectera :"), pnlRemplacement), 1,
                                0);
        remplacement->addWidget(lblNbElevesFin, 1, 1);
        remplacement->setColumnStretch(1, 1);
        pnlAvertissement = SpesPanel(wmEndPage, "pnlAvertissement");
        pnlAvertissement->setAutoFillBackground(true);
        QPalette rouge = pnlAvertissement->palette();
        rouge.setColor(QPalette::Window, QColor(0xFF, 0xE4, 0xE1));
        rouge.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
        pnlAvertissement->setPalette(rouge);
        auto *avertissement = new QVBoxLayout(pnlAvertissement);
        avertissement->addWidget(SpesLabel(pnlAvertissement, "lblIrreversible",
                                           QStringLiteral("Le remplacement est irréverssible.")));
        avertissement->addWidget(SpesLabel(
            pnlAvertissement, "lblSupport",
            QStringLiteral("En cas d'erreur, ne continuez pas la procédure et prévenez le support Quio.")));

        auto *grid = new QGridLayout;
        SpesFacts(wmEndPage, grid, 0, lblGrilleFin, lblFormeFin, lblPhaseFin);
        grid->addWidget(new QLabel(QStringLiteral("Portera le libellé :"), wmEndPage), 3, 0, Qt::AlignRight);
        grid->addWidget(lblLibelleFin, 3, 1);
        grid->setColumnStretch(1, 1);
        auto *layout = new QVBoxLayout(wmEndPage);
        layout->addLayout(grid);
        layout->addWidget(pnlRemplacement);
        layout->addWidget(pnlAvertissement);
        layout->addStretch();
        // Both panels start hidden, as a grid that replaces no index has nothing to announce or
        // warn about.
        pnlRemplacement->hide();
        pnlAvertissement->hide();
    }

    // The page identifiers given here are the ones nextId, validateCurrentPage and initializePage
    // switch on, so a new page needs its case in nextId as well.
    setPage(PageAccueil, wpWelcomePage);
    setPage(PageEtape1, wpEtape1);
    setPage(PageEtape2, wpEtape2);
    setPage(PageFin, wmEndPage);
    // This is a starting value; Initialise sets the route again from the codes it finds.
    Route = QStringLiteral("Route1");
    resize(760, 520);
}

// Prepares the wizard for one grid. The school pointer is kept, not owned, and must stay valid
// until the wizard closes. It may be null: no codes are then looked up, the short route is taken
// and accept closes without saving.
void TFrmNouvelleGrilleSpecialise::Initialise(const QString &classeCode, const QString &codeSpes,
                                              const QString &forme, const QString &phase, TEcole *ecole,
                                              bool avecAccueil)
{
    ClasseCode = classeCode;
    CodeSpes = codeSpes;
    Forme = forme;
    Phase = phase;
    Ecole = ecole;
    for (QLabel *l : {lblGrille, lblGrille2, lblGrilleFin})
        l->setText(codeSpes);
    for (QLabel *l : {lblForme1, lblForme2, lblFormeFin})
        l->setText(forme);
    for (QLabel *l : {lblPhase1, lblPhase2, lblPhaseFin})
        l->setText(phase);
    lblAide->setText(QStringLiteral("Indiquez ici un libellé décrivant la grille SPES ") + codeSpes +
                     QStringLiteral("\n\nVous pouvez y indiquer le texte que vous souhaitez ou\n"
                                    "introduire le libellé identique à celui qui est affiché dans SIEL."));
    pnlAide->hide();

    QStringList codes;
    if (ecole)
        ecole->GetGrillesFormePhase(codes, forme, phase);
    lstCodeIndex->clear();
    // The "no matching index" entry is added just when there are real codes to refuse. With none,
    // the list stays empty and its page is skipped.
    if (!codes.isEmpty()) {
        lstCodeIndex->addItem(kAucunIndex);
        lstCodeIndex->addItems(codes);
    }
    // Route2 goes from step 1 straight to the summary, and Route1 passes through the choice of an
    // index. Two codes found, for example, give Route1 and a list of three entries.
    Route = codes.isEmpty() ? QStringLiteral("Route2") : QStringLiteral("Route1");
    // An empty choice drops the pupils, classes and index of an earlier use, and hides the
    // replacement panels on the summary.
    ChoixCodeIndex(QString());
    // The welcome page is offered on both routes when asked for: it explains
    // why the wizard appears at all.
    setStartId(avecAccueil ? PageAccueil : PageEtape1);
}

// Replaces the wizard's default order by page number, so that step 2 can be left out. The value -1
// marks the summary as the last page, which is where the wizard offers its Finish button.
int TFrmNouvelleGrilleSpecialise::nextId() const
{
    switch (currentId()) {
    case PageAccueil:
        return PageEtape1;
    case PageEtape1:
        return Route == QLatin1String("Route2") ? PageFin : PageEtape2;
    case PageEtape2:
        return PageFin;
    default:
        return -1;
    }
}

// Returning false keeps the user on the current page. The welcome and summary pages ask for
// nothing and pass.
bool TFrmNouvelleGrilleSpecialise::validateCurrentPage()
{
    switch (currentId()) {
    case PageEtape1:
        // The text is trimmed first, so a name made of spaces is refused like an empty one.
        if (edLibelleGrille->text().trimmed().isEmpty()) {
            CheckRequiredControl(edLibelleGrille);
            return false;
        }
        // The summary label is filled here because Route2 never enters step 2, where
        // initializePage also fills it. accept reads the name back from this label, so it must be
        // set on both routes.
        lblLibelleFin->setText(edLibelleGrille->text().trimmed());
        return true;
    case PageEtape2:
        // Having no match must be stated by picking that entry; leaving the list untouched is not
        // taken as an answer.
        if (lstCodeIndex->selectedItems().isEmpty()) {
            ShowWarning(QStringLiteral("Veuillez sélectionner un élément dans la liste des indexs"));
            return false;
        }
        return true;
    default:
        return true;
    }
}

void TFrmNouvelleGrilleSpecialise::initializePage(int id)
{
    // The wizard calls this as step 2 is about to appear, so the name shown is the one last typed
    // in step 1, even after going back to change it.
    if (id == PageEtape2) {
        const QString nom = edLibelleGrille->text().trimmed();
        lblLibelle2->setText(QStringLiteral("(") + nom + QStringLiteral(")"));
        lblLibelleFin->setText(nom);
    }
    QWizard::initializePage(id);
}

// Rebuilds all that depends on the chosen index: the pupil list, the classes concerned, the counts
// and the panels on step 2 and the summary. It is called on each change of selection and by
// Initialise with an empty text.
void TFrmNouvelleGrilleSpecialise::ChoixCodeIndex(const QString &texte)
{
    // Everything is emptied before the lookup, so an empty text or the "no matching index" entry
    // ends with no index, no classes and no pupils.
    ClassesConcernees.clear();
    CodeIndex.clear();
    lstEleves->clear();
    const QString code = texte.trimmed();
    QList<TEleve *> eleves;
    if (!code.isEmpty() && code != kAucunIndex && Ecole)
        Ecole->GetElevesGrilleFormePhase(eleves, code, Forme, Phase);
    for (TEleve *e : eleves) {
        // Each class code is kept once, in order of first appearance: pupils in 3A, 3B and 3A give
        // the list 3A, 3B.
        if (!ClassesConcernees.contains(e->CLASSE_CODE))
            ClassesConcernees.append(e->CLASSE_CODE);
        // The tree widget given as parent owns the new item, and clear() above deletes it on the
        // next choice. A pupil without a class object is listed with the bare class code.
        new QTreeWidgetItem(lstEleves,
                            {e->GetNomPrenom(), e->Classe ? e->Classe->GetLibelle() : e->CLASSE_CODE});
    }
    const int n = static_cast<int>(eleves.size());
    // French uses the singular for zero as well as one, hence the test n < 2: "0 élève", "1
    // élève", "2 élèves".
    lblNbEleves->setText(QString::number(n) +
                         (n < 2 ? QStringLiteral(" élève est inscrit dans Quio avec ce code index")
                                : QStringLiteral(" élèves sont inscrits dans Quio avec ce code index")));
    lblNbElevesFin->setText(QString::number(n) +
                            (n < 2 ? QStringLiteral(" élève") : QStringLiteral(" élèves")));
    lblIndexFin->setText(code);
    // CodeIndex stays empty when the chosen code has no pupils. The grid is then saved with no
    // index to replace, in line with the summary, which hides the replacement rows.
    if (n > 0)
        CodeIndex = code;
    // The three panels share one condition, so the warning about an irreversible replacement
    // appears exactly when pupils would be affected.
    pnlEleves->setVisible(n > 0);
    pnlRemplacement->setVisible(n > 0);
    pnlAvertissement->setVisible(n > 0);
}

void TFrmNouvelleGrilleSpecialise::BasculeAide()
{
    // isHidden() reads the panel's own state rather than whether it can be seen on screen, so the
    // toggle does not depend on the page being displayed.
    pnlAide->setVisible(pnlAide->isHidden());
    if (pnlAide->isVisible())
        pnlAide->raise();
}

// Opens the preview for one picture: 1 gives SIEL and any other number gives SPES. The picture is
// drawn afresh at full size rather than taken from the reduced icon.
void TFrmNouvelleGrilleSpecialise::ApercuImage(int numero)
{
    TFrmApercuImage apercu(this);
    apercu.Affiche(numero == 1 ? ImageSiel() : ImageSpes(), numero == 1 ? kTitreImageSiel : kTitreImageSpes);
    ShowModal(apercu);
}

// Saves the link, then closes the wizard. The order matters: if LinkSpesGrid throws an Exception,
// the message is shown and the return leaves the wizard open with its entries intact, so the user
// can try again or cancel.
void TFrmNouvelleGrilleSpecialise::accept()
{
    if (Ecole) {
        try {
            // The name comes from the summary label, which holds the trimmed text. An empty
            // CodeIndex goes together with an empty class list, as ChoixCodeIndex clears both and
            // fills them from the same pupils.
            LinkSpesGrid(*Ecole, ClasseCode, CodeSpes, Phase, lblLibelleFin->text(), CodeIndex,
                         ClassesConcernees);
        } catch (const Exception &e) {
            ShowError(QStringLiteral("La grille horaire SPES n'a pas été enregistrée et aucun élève n'a été "
                                     "modifié.\r\n") +
                      e.Message());
            return;
        }
    }
    QWizard::accept();
}
