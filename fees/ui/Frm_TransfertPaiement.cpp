/*
 * Transfers a payment to another pupil or module, and distributes part of one to a fee, from the
 * individual account window. Two dialogs collect the input, while TransferPayment() and
 * DistributePayment() check the selection, show the dialog, write, and rebuild the account. The
 * transfer dialog needs one of its InitFrom methods before it is shown, because its lists are
 * filled from that source on the first show. The combo boxes hold plain pointers to pupils and
 * fees, which must stay alive as long as the dialog uses them.
 */
#include "fees/ui/Frm_TransfertPaiement.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CompteIndividuel.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/ui/CommandesCompte.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_Paiement.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *TpLabel(const QString &texte, QWidget *parent)
{
    return new QLabel(texte, parent);
}

// A money write that failed. Refused because another workstation changed
// the payment meanwhile, the account is read again and shown, so that the
// next try starts from what is stored.
void SignaleEchecArgent(TFrmCompteIndividuel &w, const std::exception &e)
{
    // An Exception carries its own message; for another std::exception, what() is read as UTF-8.
    const auto *x = dynamic_cast<const Exception *>(&e);
    const QString message = x ? x->Message() : QString::fromUtf8(e.what());
    // An ordinary failure is only reported, and the account stays as it is displayed.
    if (!RefusParAutrePoste(e)) {
        ShowError(message);
        return;
    }
    ShowWarning(message);
    RelitCompte(w);
}

} // namespace

TFrmTransfertPaiement::TFrmTransfertPaiement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTransfertPaiement"));
    setWindowTitle(QStringLiteral("Transfert de paiement"));
    auto *racine = new QVBoxLayout(this);
    auto *grille = new QGridLayout;
    cmbEleve = new QComboBox(this);
    cmbEleve->setObjectName(QStringLiteral("cmbEleve"));
    // The box must be editable before completer() is used, since Qt creates the completer only
    // then. NoInsert keeps typed text from becoming an item, which would have no pupil behind it.
    cmbEleve->setEditable(true);
    cmbEleve->setInsertPolicy(QComboBox::NoInsert);
    cmbEleve->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cmbEleve->completer()->setFilterMode(Qt::MatchContains);
    cmbEleve->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    cmbEleve->setMinimumWidth(280);
    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    cmbModule = new QComboBox(this);
    cmbModule->setObjectName(QStringLiteral("cmbModule"));
    lblTypeFrais = TpLabel(QStringLiteral("Concerne le frais suivant :"), this);
    cmbTypeFrais = new QComboBox(this);
    cmbTypeFrais->setObjectName(QStringLiteral("cmbTypeFrais"));
    lblMontant = TpLabel(QStringLiteral("Montant :"), this);
    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    InstallKeyFilter(edMontant, FilterNumericKey);
    lblMaxMontant = new QLabel(this);
    lblMaxMontant->setObjectName(QStringLiteral("lblMaxMontant"));
    lblRemarque = TpLabel(QStringLiteral("Remarque :"), this);
    memoRemarque = new QPlainTextEdit(this);
    memoRemarque->setObjectName(QStringLiteral("memoRemarque"));
    memoRemarque->setFixedHeight(70);

    grille->addWidget(TpLabel(QStringLiteral("Elève :"), this), 0, 0);
    grille->addWidget(cmbEleve, 0, 1, 1, 2);
    grille->addWidget(TpLabel(QStringLiteral("Classe :"), this), 1, 0);
    grille->addWidget(lblClasse, 1, 1, 1, 2);
    grille->addWidget(TpLabel(QStringLiteral("Module :"), this), 2, 0);
    grille->addWidget(cmbModule, 2, 1, 1, 2);
    grille->addWidget(lblTypeFrais, 3, 0);
    grille->addWidget(cmbTypeFrais, 3, 1, 1, 2);
    grille->addWidget(lblMontant, 4, 0);
    auto *ligneMontant = new QHBoxLayout;
    edMontant->setMaximumWidth(120);
    ligneMontant->addWidget(edMontant);
    ligneMontant->addWidget(lblMaxMontant);
    ligneMontant->addStretch(1);
    grille->addLayout(ligneMontant, 4, 1, 1, 2);
    grille->addWidget(lblRemarque, 5, 0, Qt::AlignTop);
    grille->addWidget(memoRemarque, 5, 1, 1, 2);
    racine->addLayout(grille);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);

    connect(btnValider, &QPushButton::clicked, this, &TFrmTransfertPaiement::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbEleve, &QComboBox::currentIndexChanged, this, &TFrmTransfertPaiement::cmbEleveChange);
    connect(cmbModule, &QComboBox::currentIndexChanged, this, &TFrmTransfertPaiement::cmbModuleChange);
}

// Only records the source; the lists are filled by Prepare() at the next show, which resetting
// m_prepare asks for. A null pupil is recorded with id 0, and Prepare() then leaves the lists
// unfilled.
void TFrmTransfertPaiement::InitFromFrais(TEcole *ecole, TPaiementEleve *paiement, bool versModule, TEleve *eleve)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_source = {TSourceTransfert::Frais, paiement, 0, eleve ? eleve->ELEVE_ID : 0, versModule};
    m_prepare = false;
}

// A meal payment is known by its id alone, so the payment pointer stays null. The direction flag
// is false, which leaves the pupil free to choose.
void TFrmTransfertPaiement::InitFromRepas(TEcole *ecole, int paiementRepasId, TEleve *eleve)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_source = {TSourceTransfert::Repas, nullptr, paiementRepasId, eleve ? eleve->ELEVE_ID : 0, false};
    m_prepare = false;
}

// Works as InitFromRepas() does, with the id of a childcare payment and the Garderie type.
void TFrmTransfertPaiement::InitFromGarderie(TEcole *ecole, int paiementGarderieId, TEleve *eleve)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_source = {TSourceTransfert::Garderie, nullptr, paiementGarderieId, eleve ? eleve->ELEVE_ID : 0, false};
    m_prepare = false;
}

// A dialog can receive more than one show event. The flag keeps a later one from refilling the
// lists and losing what was entered.
void TFrmTransfertPaiement::showEvent(QShowEvent *event)
{
    if (!m_prepare)
        Prepare();
    QDialog::showEvent(event);
}

void TFrmTransfertPaiement::Prepare()
{
    // Set before the test below, so a missing school or pupil is not tried again until another
    // InitFrom call.
    m_prepare = true;
    if (!m_ecole || !m_eleve)
        return;
    cmbModule->setEnabled(!GlobalParams.FLG_LIMITA);
    // Worked out once per preparation and kept: accept() checks the amount against this same
    // value, the one shown beside the field.
    m_maximum = MaximumTransfert(*m_ecole, m_source);
    lblMaxMontant->setText(TexteMaximumTransfert(m_maximum));
    lblMaxMontant->setMinimumWidth(lblMaxMontant->sizeHint().width());

    // Filling and selecting would otherwise run the change slots on half-filled lists. Both
    // blockers last until the end of the method, so the slots are called by hand below.
    const QSignalBlocker be(cmbEleve);
    const QSignalBlocker bm(cmbModule);
    cmbEleve->clear();
    for (TEleve *e : ElevesTransfert(*m_ecole, m_source))
        cmbEleve->addItem(NomAfficheTransfert(*e), QVariant::fromValue<void *>(e));
    // Qt selects the first item added to an empty box; clearing that makes the user pick a pupil.
    cmbEleve->setCurrentIndex(-1);
    cmbModule->clear();
    const QStringList modules = ModulesTransfert(m_source, GlobalParams.PRJ_GARDERI);
    cmbModule->addItems(modules);
    cmbModule->setCurrentIndex(ModuleTransfertInitial(m_source, modules));

    // Towards a module, the pupil is fixed to the first one ElevesTransfert() returned and the fee
    // row is hidden. The remark gets 20 pixels more in height.
    const bool versModule = m_source.Type == TSourceTransfert::Frais && m_source.VersModule;
    if (versModule) {
        cmbEleve->setCurrentIndex(0);
        cmbEleve->setEnabled(false);
        lblTypeFrais->hide();
        cmbTypeFrais->hide();
        memoRemarque->setFixedHeight(memoRemarque->height() + 20);
    }
    // Brings the fee list and remark in line with the module that was selected silently. The
    // pupil's slot is needed only when a pupil was selected too, to fill in the class.
    cmbModuleChange();
    if (versModule)
        cmbEleveChange();
}

// The box is editable, and its index stays on the last item while the user types. If item "AB" is
// selected and the text is edited to "A", the index still points to "AB", so the texts are
// compared and the result is null. The caller thus never gets a pupil other than the one
// displayed.
TEleve *TFrmTransfertPaiement::EleveChoisi() const
{
    const int i = cmbEleve->currentIndex();
    if (i < 0 || cmbEleve->itemText(i) != cmbEleve->currentText())
        return nullptr;
    return static_cast<TEleve *>(cmbEleve->itemData(i).value<void *>());
}

// Null for the blank entry, and also when nothing is selected, since an invalid QVariant converts
// to a null pointer.
TFrais *TFrmTransfertPaiement::FraisChoisi() const
{
    return static_cast<TFrais *>(cmbTypeFrais->currentData().value<void *>());
}

// Gathers the current input without checking it; the pupil may be null. A fee is given only when
// the module is the fee module.
TCibleTransfert TFrmTransfertPaiement::Cible() const
{
    TCibleTransfert cible;
    cible.Module = cmbModule->currentText();
    cible.Eleve = EleveChoisi();
    cible.Frais = cible.Module == kModuleTransfertFrais ? FraisChoisi() : nullptr;
    cible.Montant = Montant();
    cible.Remarque = memoRemarque->toPlainText();
    return cible;
}

// Ignores whether the text could be read. accept() makes that test itself, so the value is meant
// to be used after the dialog was accepted.
Currency TFrmTransfertPaiement::Montant() const
{
    Currency m;
    LitMontantSaisi(edMontant->text(), m);
    return m;
}

// Rebuilds the fees due for the chosen pupil after a blank entry at index 0. With selectionne, the
// first real fee is taken: two fees make three entries and index 1 is selected. With no fee or no
// pupil only the blank entry exists, so the index becomes -1.
void TFrmTransfertPaiement::ChargeFrais(bool selectionne)
{
    cmbTypeFrais->clear();
    cmbTypeFrais->addItem(QString(), QVariant::fromValue<void *>(nullptr));
    if (TEleve *e = EleveChoisi())
        for (TFrais *f : FraisDusTransfert(*m_ecole, e->ELEVE_ID))
            cmbTypeFrais->addItem(f->LIBELLE, QVariant::fromValue<void *>(f));
    cmbTypeFrais->setCurrentIndex(selectionne && cmbTypeFrais->count() > 1 ? 1 : -1);
}

// A new pupil brings other fees due, so the list is reloaded with its first fee selected. The
// remark is then proposed again, as it depends on the pupil.
void TFrmTransfertPaiement::cmbEleveChange()
{
    if (!m_ecole)
        return;
    TEleve *e = EleveChoisi();
    lblClasse->setText(e && e->Classe ? e->Classe->GetLibelle() : QString());
    if (cmbModule->currentText() == kModuleTransfertFrais)
        ChargeFrais(true);
    ProposeRemarque();
}

// Outside the fee module the fee list is emptied as well as disabled, so FraisChoisi() returns
// null there. Coming back to the fee module reloads it without selecting a fee, and only if a
// pupil is chosen.
void TFrmTransfertPaiement::cmbModuleChange()
{
    if (!m_ecole)
        return;
    const bool frais = cmbModule->currentText() == kModuleTransfertFrais;
    cmbTypeFrais->setEnabled(frais);
    if (!frais) {
        cmbTypeFrais->clear();
        cmbTypeFrais->setCurrentIndex(-1);
    }
    ProposeRemarque();
    if (frais && EleveChoisi())
        ChargeFrais(false);
}

// Replaces the whole remark, including what the user typed, whenever the pupil or module changes.
// m_eleve is the pupil the payment comes from, and the chosen one may be null.
void TFrmTransfertPaiement::ProposeRemarque()
{
    memoRemarque->clear();
    if (!m_eleve)
        return;
    memoRemarque->setPlainText(
        RemarqueTransfert(m_source.Type, cmbModule->currentText(), *m_eleve, EleveChoisi(), cmbEleve->currentText()));
}

// Hands the input to RefusTransfert(), which decides; a non-empty answer is shown and the dialog
// stays open with its input. Both the raw text and the amount are passed, and the amount is set
// only when the text could be read.
void TFrmTransfertPaiement::accept()
{
    TSaisieTransfert s;
    s.Source = m_source.Type;
    s.EleveSourceId = m_source.EleveId;
    s.Choisi = EleveChoisi();
    s.Module = cmbModule->currentText();
    s.TexteMontant = edMontant->text();
    Currency m;
    if (LitMontantSaisi(edMontant->text(), m))
        s.Montant = m;
    s.Maximum = m_maximum;
    if (const QString refus = RefusTransfert(s); !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    QDialog::accept();
}

namespace {

// The key is changed in place, so a typed point becomes a comma before the numeric filter sees it:
// "12.5" is entered as "12,5".
void FiltreMontantDistribution(QChar &key)
{
    if (key == u'.')
        key = u',';
    FilterNumericKey(key);
}

} // namespace

TFrmDistributionMontant::TFrmDistributionMontant(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDistributionMontant"));
    setWindowTitle(QStringLiteral("Distribution du virement"));
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Distribution du mouvement"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    racine->addWidget(titre);
    auto *grille = new QGridLayout;
    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    // Six characters leave room for "999,99" but not for "1000,00"; a larger amount must be typed
    // without its decimals.
    edMontant->setMaxLength(6);
    InstallKeyFilter(edMontant, FiltreMontantDistribution);
    cmbTypeFrais = new QComboBox(this);
    cmbTypeFrais->setObjectName(QStringLiteral("cmbTypeFrais"));
    grille->addWidget(new QLabel(QStringLiteral("Montant :"), this), 0, 0);
    grille->addWidget(edMontant, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("Frais :"), this), 1, 0);
    grille->addWidget(cmbTypeFrais, 1, 1);
    racine->addLayout(grille);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    bntValider = new QPushButton(QStringLiteral("Valider"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    bntValider->setDefault(true);
    PNGButton1 = new QPushButton(QStringLiteral("Annuler"), this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    boutons->addWidget(bntValider);
    boutons->addWidget(PNGButton1);
    racine->addLayout(boutons);
    connect(bntValider, &QPushButton::clicked, this, &TFrmDistributionMontant::bntValiderClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmDistributionMontant::PNGButton1Click);
}

bool TFrmDistributionMontant::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

// Must be called before the dialog is shown: without a source, Valider does nothing. The list
// opens on its blank entry, which stands for no fee.
void TFrmDistributionMontant::Init(TPaiementEleve *source, const QList<TFrais *> &frais)
{
    m_source = source;
    cmbTypeFrais->clear();
    cmbTypeFrais->addItem(QString(), QVariant::fromValue<void *>(nullptr));
    for (TFrais *f : frais)
        cmbTypeFrais->addItem(f->LIBELLE, QVariant::fromValue<void *>(f));
    cmbTypeFrais->setCurrentIndex(0);
}

// Null while the blank entry is selected, and DistributePayment() passes that on as it is.
TFrais *TFrmDistributionMontant::FraisChoisi() const
{
    return static_cast<TFrais *>(cmbTypeFrais->currentData().value<void *>());
}

void TFrmDistributionMontant::bntValiderClick()
{
    if (!m_source)
        return;
    // Stays empty when the text cannot be read, which keeps an unreadable entry apart from an
    // amount of zero.
    std::optional<Currency> montant;
    Currency m;
    if (LitMontantSaisi(edMontant->text(), m))
        montant = m;
    if (const QString refus = RefusMontantDistribution(edMontant->text(), montant, *m_source); !refus.isEmpty()) {
        ShowWarning(refus);
        edMontant->setFocus();
        return;
    }
    // The dereference needs a value, so RefusMontantDistribution() has to return a refusal
    // whenever the optional is empty.
    m_montant = *montant;
    done(1);
}

void TFrmDistributionMontant::PNGButton1Click()
{
    // The result 2 differs from both Accepted (1) and Rejected (0). DistributePayment() goes on
    // only for 1, so this button and closing the window both cancel.
    done(2);
}

// Runs a whole transfer for the selected payment. versModule chooses between moving it to another
// pupil and moving it to another module.
void TransferPayment(TFrmCompteIndividuel &w, bool versModule)
{
    const TSelectionCompte s = w.Selection();
    TPaiementEleve *source = s.Paiement;
    // A payment of type kPaiementFraisTransfert cannot be a source, and gets the same message as
    // an empty selection.
    if (!source || source->TYPE_PAIEMENT == kPaiementFraisTransfert || !w.Ecole() || !w.Eleve()) {
        ShowWarning(kTransfertChoisirPaiement);
        return;
    }
    TFrmTransfertPaiement d(&w);
    d.InitFromFrais(w.Ecole(), source, versModule, w.Eleve());
    if (ShowModal(d) != QDialog::Accepted)
        return;
    TResultatTransfert r;
    try {
        // The dialog is closed but still exists, so its fields can be read here. The fee is null
        // for a module other than fees, because cmbModuleChange() emptied that list.
        r = TransferePaiement(*w.Ecole(), *source, *w.Eleve(),
                              {d.cmbModule->currentText(), d.EleveChoisi(), d.FraisChoisi(), d.Montant(),
                               d.memoRemarque->toPlainText()});
    } catch (const std::exception &e) {
        SignaleEchecArgent(w, e);
        return;
    }
    // A refusal comes back as text, while a failed write arrives as an exception. Either way the
    // method stops before the account is rebuilt.
    if (!r.Refus.isEmpty()) {
        ShowWarning(r.Refus);
        return;
    }
    // Reached only after a transfer that went through; the outgoing payment is kept as the
    // window's latest one.
    w.DernierPaiement = r.Sortant;
    w.Reconstruit();
}

// Tests the source before opening the dialog, so the user does not enter an amount for a payment
// that cannot be distributed. The amount is tested by the dialog itself, against the same payment.
void DistributePayment(TFrmCompteIndividuel &w)
{
    const TSelectionCompte s = w.Selection();
    TPaiementEleve *source = s.Paiement;
    if (!source || !w.Ecole()) {
        ShowWarning(kTransfertChoisirPaiement);
        return;
    }
    if (const QString refus = RefusSourceDistribution(*source); !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    TFrmDistributionMontant d(&w);
    // The fees offered come from those the account displays, narrowed by FraisDistribution()
    // according to the payment and its parent fee.
    d.Init(source, FraisDistribution(w.FraisAffiches(), *source, s.FraisParent));
    if (ShowModal(d) != 1)
        return;
    try {
        DistribuePaiement(*w.Ecole(), *source, d.FraisChoisi(), d.Montant());
    } catch (const std::exception &e) {
        SignaleEchecArgent(w, e);
        return;
    }
    w.Reconstruit(true);
}

// Attaches the three account commands to the functions above. The actions are registered on the
// class and capture nothing; each receives the window it acts on as its argument. The two transfer
// commands differ only in the versModule flag.
void InstallTransfertsPaiement()
{
    TFrmCompteIndividuel::SetActionCompte(TCommandeCompte::TransfererEleve,
                                          [](TFrmCompteIndividuel &w) { TransferPayment(w, false); });
    TFrmCompteIndividuel::SetActionCompte(TCommandeCompte::TransfererModule,
                                          [](TFrmCompteIndividuel &w) { TransferPayment(w, true); });
    TFrmCompteIndividuel::SetActionCompte(TCommandeCompte::DistribuerPaiement,
                                          [](TFrmCompteIndividuel &w) { DistributePayment(w); });
}
