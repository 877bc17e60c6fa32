/*
 * Lets the user tick books, or copies of one book, and prints a label for them. Init fills both
 * lists and the printer box; the radio buttons decide which list is shown and which ticks count.
 * Imprime then gathers the labels and sends them one of three ways: an A4 report in the preview,
 * ZPL for a Zebra printer, or the label engine for other queues. List rows hold plain pointers to
 * the library's objects, so these must outlive the dialog's use of them. The chosen printer is
 * remembered for the whole program, beyond the life of one dialog.
 */
#include "library/ui/Wiz_Impression.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "library/Class_Bibliotheque.h"
#include "library/ImprimanteBrute.h"
#include "library/ui/MoteurEtiquettes.h"
#include "platform/ui/WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kWizRoute = QStringLiteral("Principal");
const QString kWizAucuneEtiquette =
    QStringLiteral("Aucune étiquette à imprimer : cochez au moins un livre ou un exemplaire.");

// Undoes the cast made in Init, which stores the object's address in column 0. Nothing checks the
// type: T must be TLivre for lstLivres and TExemplaire for lstExemplaires.
template <typename T> T *WizObjet(const QTreeWidgetItem *item)
{
    return reinterpret_cast<T *>(item->data(0, Qt::UserRole).value<quintptr>());
}

QTreeWidget *WizListe(const QStringList &colonnes, QWidget *parent)
{
    auto *liste = new QTreeWidget(parent);
    liste->setColumnCount(int(colonnes.size()));
    liste->setHeaderLabels(colonnes);
    liste->setRootIsDecorated(false);
    return liste;
}

// With `selectionSeulement`, rows that are not selected keep the tick they had; they are not
// reset.
void WizCoche(QTreeWidget *liste, bool coche, bool selectionSeulement)
{
    for (int i = 0; i < liste->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = liste->topLevelItem(i);
        if (!selectionSeulement || item->isSelected())
            item->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace

// One string for the whole process, handed out by reference so that the printer box can write to
// it and the next dialog's Init can read it back. It is empty until a printer has been chosen.
QString &ImprimanteEtiquettesCourante()
{
    static QString imprimante;
    return imprimante;
}

// An unreadable resource gives an empty array, with no message.
QByteArray ModeleEtiquetteCasier()
{
    QFile f(QStringLiteral(":/library/modeles/EtiquetteCasier.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// These hooks are only stored here. Init calls the two printer ones and Imprime uses the rest, so
// a replacement set after construction takes effect if it comes before those calls.
TWizImpression::TWizImpression(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizImpression"));
    setWindowTitle(QStringLiteral("Assistant d'impression"));
    resize(640, 520);
    ListeImprimantes = [] { return QPrinterInfo::availablePrinterNames(); };
    ImprimanteParDefaut = [] { return QPrinterInfo::defaultPrinterName(); };
    CreeMoteur = []() -> std::unique_ptr<ILabelEngine> { return std::make_unique<TMoteurEtiquettes>(); };
    CreeImprimanteBrute = []() -> std::unique_ptr<IRawPrinter> {
        return std::make_unique<TImprimanteCups>();
    };
    DossierProgramme = QCoreApplication::applicationDirPath();
    Apercu = [](TRapport2 &rapport) { rapport.ShowReport(); };
    ConstruitPage();
}

TWizImpression::~TWizImpression() = default;

void TWizImpression::ConstruitPage()
{
    auto *racine = new QVBoxLayout(this);
    Wizard1 = new TWizardPages(this);
    racine->addWidget(Wizard1);
    wpEtiquettes =
        Wizard1->AddPage(QStringLiteral("wpEtiquettes"), QStringLiteral("Impression des étiquettes"),
                         QStringLiteral("Choisissez l'imprimante et les étiquettes à imprimer."));
    wpEtiquettes->FinishVisible = true;
    wpEtiquettes->NextEnabled = false;

    auto *l = new QVBoxLayout(wpEtiquettes);
    lblLivre = new QLabel(wpEtiquettes);
    lblLivre->setObjectName(QStringLiteral("lblLivre"));
    QFont gras = lblLivre->font();
    gras.setBold(true);
    lblLivre->setFont(gras);
    l->addWidget(lblLivre);

    auto *ligneImprimante = new QHBoxLayout;
    ligneImprimante->addWidget(new QLabel(QStringLiteral("Imprimante :"), wpEtiquettes));
    cmbImprimante = new QComboBox(wpEtiquettes);
    cmbImprimante->setObjectName(QStringLiteral("cmbImprimante"));
    ligneImprimante->addWidget(cmbImprimante, 1);
    l->addLayout(ligneImprimante);
    // The box has an empty text when nothing is selected; ignoring it keeps the remembered printer
    // from being wiped.
    connect(cmbImprimante, &QComboBox::currentTextChanged, this, [](const QString &texte) {
        if (!texte.isEmpty())
            ImprimanteEtiquettesCourante() = texte;
    });

    rbLivres = new QRadioButton(QStringLiteral("Imprimer une sélection de livres :"), wpEtiquettes);
    rbLivres->setObjectName(QStringLiteral("rbLivres"));
    rbExemplaires = new QRadioButton(QStringLiteral("Imprimer une sélection d'exemplaire du livre actuel :"),
                                     wpEtiquettes);
    rbExemplaires->setObjectName(QStringLiteral("rbExemplaires"));
    l->addWidget(rbLivres);
    l->addWidget(rbExemplaires);

    // Builds the pair of buttons for either list. The buttons come back through the reference
    // parameters and the row as the result, which the caller must add to its own layout; `suffixe`
    // keeps the object names distinct.
    const auto boutons = [](QWidget *page, QPushButton *&tous, QPushButton *&aucun, const QString &suffixe) {
        auto *ligne = new QHBoxLayout;
        tous = new QPushButton(QStringLiteral("Tous sélectionner"), page);
        tous->setObjectName(QStringLiteral("btnTous") + suffixe);
        aucun = new QPushButton(QStringLiteral("Ne rien sélectionner"), page);
        aucun->setObjectName(QStringLiteral("btnAucun") + suffixe);
        ligne->addWidget(tous);
        ligne->addWidget(aucun);
        ligne->addStretch();
        return ligne;
    };

    m_pageLivres = new QWidget(wpEtiquettes);
    {
        auto *v = new QVBoxLayout(m_pageLivres);
        v->setContentsMargins(0, 0, 0, 0);
        lstLivres = WizListe({QStringLiteral("Référence"), QStringLiteral("Titre")}, m_pageLivres);
        lstLivres->setObjectName(QStringLiteral("lstLivres"));
        lstLivres->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lstLivres->header()->setSectionsClickable(true);
        // Sorting goes through TrieLivres on a click instead of the tree's own sorting, so the
        // books stay in the library's order until a header is clicked.
        connect(lstLivres->header(), &QHeaderView::sectionClicked, this, [this](int c) { TrieLivres(c); });
        v->addWidget(lstLivres, 1);
        v->addLayout(boutons(m_pageLivres, btnTousLivres, btnAucunLivre, QStringLiteral("Livres")));
    }
    m_pageExemplaires = new QWidget(wpEtiquettes);
    {
        auto *v = new QVBoxLayout(m_pageExemplaires);
        v->setContentsMargins(0, 0, 0, 0);
        lstExemplaires = WizListe({QStringLiteral("Référence")}, m_pageExemplaires);
        lstExemplaires->setObjectName(QStringLiteral("lstExemplaires"));
        v->addWidget(lstExemplaires, 1);
        v->addLayout(boutons(m_pageExemplaires, btnTousExemplaires, btnAucunExemplaire,
                             QStringLiteral("Exemplaires")));
    }
    l->addWidget(m_pageLivres, 1);
    l->addWidget(m_pageExemplaires, 1);

    chkA4 = new QCheckBox(QStringLiteral("Imprimer un document A4"), wpEtiquettes);
    chkA4->setObjectName(QStringLiteral("chkA4"));
    l->addWidget(chkA4);

    // Changing the choice toggles both buttons, so AfficheListe runs twice; it only sets
    // visibility from the current state, which makes the repeat harmless.
    connect(rbLivres, &QRadioButton::toggled, this, [this] { AfficheListe(); });
    connect(rbExemplaires, &QRadioButton::toggled, this, [this] { AfficheListe(); });
    connect(btnTousLivres, &QPushButton::clicked, this, [this] { TousSelectionnerLivres(); });
    connect(btnAucunLivre, &QPushButton::clicked, this, [this] { RienSelectionnerLivres(); });
    connect(btnTousExemplaires, &QPushButton::clicked, this, [this] { TousSelectionnerExemplaires(); });
    connect(btnAucunExemplaire, &QPushButton::clicked, this, [this] { RienSelectionnerExemplaires(); });

    Wizard1->AddRoute(kWizRoute, {wpEtiquettes->Name});
    Wizard1->SetRoute(kWizRoute);
    Wizard1->ShowPage(wpEtiquettes->Name, true);
    Wizard1->btnTerminer->setText(QStringLiteral("Imprimer"));
    // One page: nothing to walk.
    Wizard1->btnPrecedent->hide();
    Wizard1->btnSuivant->hide();
    // The dialog closes only when Imprime returns true. Otherwise it stays open with its ticks, so
    // the user can correct the choice and try again.
    Wizard1->OnFinish = [this] {
        if (Imprime())
            accept();
    };
    Wizard1->OnCancel = [this] { reject(); };
    rbLivres->setChecked(true);
    AfficheListe();
}

// May be called again on the same dialog: both lists and the printer box are emptied before being
// filled. A null library lists no books; a null book disables the copies choice and falls back to
// the book list.
void TWizImpression::Init(TLivre *livre, TBibliotheque *bibliotheque)
{
    m_livre = livre;
    m_bibliotheque = bibliotheque;
    lstLivres->clear();
    if (bibliotheque)
        for (int i = 0; i < bibliotheque->Count(); ++i) {
            TLivre *l = bibliotheque->GetItem(i);
            auto *item = new QTreeWidgetItem(lstLivres, {l->GetNumeroReference(), l->Titre});
            // Books start unticked, since the list holds the whole library; the copies of the
            // current book below start ticked, ready to print.
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(l)));
        }
    lstExemplaires->clear();
    lblLivre->setText(livre ? livre->Titre : QString());
    lblLivre->setVisible(livre != nullptr);
    rbExemplaires->setEnabled(livre != nullptr);
    if (livre) {
        TExemplaires *exemplaires = livre->GetExemplaires();
        for (int i = 0; i < exemplaires->Count(); ++i) {
            TExemplaire *e = exemplaires->GetItem(i);
            auto *item = new QTreeWidgetItem(lstExemplaires, {e->NumeroSerie});
            item->setCheckState(0, Qt::Checked);
            item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
        }
        rbExemplaires->setChecked(true);
    } else {
        rbLivres->setChecked(true);
    }
    // setChecked signals only a change of state, so the page is refreshed here whether or not the
    // button moved.
    AfficheListe();

    // Filling an empty box selects its first entry. Unblocked, that would overwrite the remembered
    // printer before findText looks for it. The blocker lasts to the end of Init, so a fallback
    // choice is not remembered either.
    const QSignalBlocker bloque(cmbImprimante);
    cmbImprimante->clear();
    cmbImprimante->addItems(ListeImprimantes ? ListeImprimantes() : QStringList());
    int choix = cmbImprimante->findText(ImprimanteEtiquettesCourante());
    if (choix < 0 && ImprimanteParDefaut)
        choix = cmbImprimante->findText(ImprimanteParDefaut());
    // The remembered printer comes first, then the system's default, then the first of the list.
    // With no printer at all the index stays -1, and Imprime finds an empty name.
    cmbImprimante->setCurrentIndex(choix < 0 && cmbImprimante->count() > 0 ? 0 : choix);
}

// The book is tested along with the button, the same condition as in EtiquettesChoisies, so the
// list on screen is the one that gets printed.
void TWizImpression::AfficheListe()
{
    const bool exemplaires = rbExemplaires->isChecked() && m_livre;
    m_pageLivres->setVisible(!exemplaires);
    m_pageExemplaires->setVisible(exemplaires);
}

// Rows are taken out, sorted and put back as the same items, so their ticks and pointers follow
// them; the selection does not. The stable sort keeps the earlier order among equals: sorting by
// title, then by reference, leaves books sharing a reference in title order. The order is
// ascending on every click.
void TWizImpression::TrieLivres(int colonne)
{
    QList<QTreeWidgetItem *> items;
    while (lstLivres->topLevelItemCount() > 0)
        items.append(lstLivres->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(),
                     [colonne](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                         return QString::localeAwareCompare(a->text(colonne), b->text(colonne)) < 0;
                     });
    lstLivres->addTopLevelItems(items);
}

// With rows highlighted, only those are ticked and earlier ticks remain: 2 highlighted out of 10
// adds at most 2 ticks. With none highlighted, the whole list is ticked.
void TWizImpression::TousSelectionnerLivres()
{
    WizCoche(lstLivres, true, !lstLivres->selectedItems().isEmpty());
}

// Unticks every row, whatever is highlighted, unlike its counterpart above.
void TWizImpression::RienSelectionnerLivres()
{
    WizCoche(lstLivres, false, false);
}

void TWizImpression::TousSelectionnerExemplaires()
{
    WizCoche(lstExemplaires, true, false);
}

void TWizImpression::RienSelectionnerExemplaires()
{
    WizCoche(lstExemplaires, false, false);
}

// Only one list counts: ticks left in the hidden one are ignored. Books are gathered in row order,
// so sorting the list also changes the order in which they are passed on.
QList<TEtiquetteLivre> TWizImpression::EtiquettesChoisies() const
{
    if (rbExemplaires->isChecked() && m_livre) {
        QList<TExemplaire *> exemplaires;
        for (int i = 0; i < lstExemplaires->topLevelItemCount(); ++i)
            if (lstExemplaires->topLevelItem(i)->checkState(0) == Qt::Checked)
                exemplaires.append(WizObjet<TExemplaire>(lstExemplaires->topLevelItem(i)));
        return EtiquettesDesExemplaires(*m_livre, exemplaires);
    }
    QList<TLivre *> livres;
    for (int i = 0; i < lstLivres->topLevelItemCount(); ++i)
        if (lstLivres->topLevelItem(i)->checkState(0) == Qt::Checked)
            livres.append(WizObjet<TLivre>(lstLivres->topLevelItem(i)));
    return EtiquettesDesLivres(livres);
}

// One top-level node per label, each carrying its own title and code for the template. An empty
// list gives null, not a blank report, so the caller must test the result.
std::unique_ptr<TRapport2> TWizImpression::PrepareRapportA4(const QList<TEtiquetteLivre> &etiquettes) const
{
    if (etiquettes.isEmpty())
        return nullptr;
    auto rapport = std::make_unique<TRapport2>(QStringLiteral("Etiquettes"), ModeleEtiquetteCasier());
    for (const TEtiquetteLivre &etiquette : etiquettes) {
        TRapportNode *noeud = rapport->AddNode(nullptr, etiquette.Titre);
        noeud->SetVariable(QStringLiteral("NomLivre"), etiquette.Titre);
        noeud->SetVariable(QStringLiteral("CodeBarre"), etiquette.CodeBarre);
    }
    return rapport;
}

// True means the labels went to a printer, and that closes the dialog. Each refusal, and the A4
// preview too, returns false and leaves it open.
bool TWizImpression::Imprime()
{
    const QString imprimante = cmbImprimante->currentText();
    // Tested before the labels are gathered: a Zebra printer chosen together with A4 is refused
    // even when nothing is ticked.
    if (chkA4->isChecked() && EstImprimanteZebra(imprimante)) {
        ShowWarning(kMsgImprimanteEtiquettesA4);
        return false;
    }
    const QList<TEtiquetteLivre> etiquettes = EtiquettesChoisies();
    if (etiquettes.isEmpty()) {
        ShowWarning(kWizAucuneEtiquette);
        return false;
    }
    // Handled before the test for an empty printer name, so the A4 sheet can be previewed on a
    // workstation with no printer. m_imprime is left as it was.
    if (chkA4->isChecked()) {
        // The sheet goes through the preview, which has its own printer choice.
        if (auto rapport = PrepareRapportA4(etiquettes); rapport && Apercu)
            Apercu(*rapport);
        return false;
    }
    if (imprimante.isEmpty()) {
        ShowWarning(cmbImprimante->count() == 0
                        ? QStringLiteral("Aucune imprimante n'est installée sur ce poste.")
                        : QStringLiteral("Aucune imprimante n'est choisie."));
        return false;
    }
    // Zebra printers are sent ZPL through the raw printer, so neither m_moteur nor the label file
    // in DossierProgramme is involved on this path.
    if (EstImprimanteZebra(imprimante)) {
        std::unique_ptr<IRawPrinter> brute = CreeImprimanteBrute ? CreeImprimanteBrute() : nullptr;
        if (!brute || !ImprimeEtiquettesZpl(*brute, imprimante, etiquettes))
            return false;
        m_imprime = true;
        return true;
    }
    // A result of 0 counts as nothing printed and keeps the dialog open. m_moteur is a member, so
    // whatever engine it holds outlives this call and is there for the next attempt.
    if (ImprimeEtiquettesMoteur(m_moteur, CreeMoteur, DossierProgramme, imprimante, etiquettes) == 0)
        return false;
    m_imprime = true;
    return true;
}

// Init must run before the dialog is shown, as the constructor leaves the lists and the printer
// box empty. The wizard lives on the stack, and `livre` and `bibliotheque` are only borrowed until
// ShowModal returns.
void OuvreImpressionEtiquettes(QWidget *parent, TLivre *livre, TBibliotheque *bibliotheque)
{
    TWizImpression wizard(parent);
    wizard.Init(livre, bibliotheque);
    ShowModal(wizard);
}
