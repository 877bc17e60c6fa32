/*
 * Shows the meal account of one staff member in the pupil account's window, whose constructor is
 * passed true for this variant. The docking function hands the year and the member to Initialise,
 * which selects him at once in a visible window and otherwise leaves him to showEvent. Payments,
 * refunds and the print offer are forwarded to free functions that receive the window itself. The
 * statements, the invoice and the refund summary read a stored period, so SetPeriodeImpression has
 * to be called before them. The receipt has its own path: data, then template, then a report over
 * a one-node tree.
 */
#include "meals/ui/Frm_CompteRepasPersonnel.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "meals/CompteRepas.h"
#include "meals/CompteRepasPersonnel.h"
#include "meals/ui/ArgentCompteRepas.h"
#include "meals/ui/DocumentsCompteRepas.h"
#include "meals/ui/RappelsRepas.h"
#include "meals/ui/SaisieCompteRepas.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"

#include <QLineEdit>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

constexpr int kTagCompteRepasPersonnel = 0;

} // namespace

TFrmCompteRepasPersonnel::TFrmCompteRepasPersonnel(QWidget *parent) : TFrmCompteRepas(parent, true)
{
    // Only borrowed from the entry panel, and looked up in the body because the base part of the
    // window must exist first.
    edQuantite = TSaisieCompteRepas::De(*this).edQuantite;
}

void TFrmCompteRepasPersonnel::Initialise(TEcole *ecole, TPersonnel *personnel)
{
    Init(ecole);
    // A plain pointer held until the window is shown, so the member has to stay alive through that
    // wait.
    m_aAfficher = personnel;
    // Rearms showEvent: if this is called twice on a hidden window, the last member given is the
    // one selected. A window already visible gets no new show event, which is why it selects right
    // here.
    m_initialise = false;
    if (isVisible()) {
        m_initialise = true;
        SelectionnePersonnel(personnel);
    }
}

void TFrmCompteRepasPersonnel::showEvent(QShowEvent *event)
{
    TFrmCompteRepas::showEvent(event);
    // The start-up has run: the member handed over is shown now.
    if (!m_initialise) {
        // From now on a hide followed by a show keeps the member on display instead of returning
        // to the one first handed over.
        m_initialise = true;
        SelectionnePersonnel(m_aAfficher);
    }
}

void TFrmCompteRepasPersonnel::SaisiePaiement(bool ajout)
{
    SaisiePaiementCompteRepas(*this, ajout);
}

void TFrmCompteRepasPersonnel::SupprimePaiement()
{
    SupprimePaiementCompteRepas(*this);
}

void TFrmCompteRepasPersonnel::SaisieRemboursement(bool ajout)
{
    SaisieRemboursementCompteRepas(*this, ajout);
}

void TFrmCompteRepasPersonnel::SupprimeRemboursement()
{
    SupprimeRemboursementCompteRepas(*this);
}

void TFrmCompteRepasPersonnel::ImprimeRecu(const TRepasPaiement &paiement)
{
    // The member fills the receipt and the year supplies the user's code; with either one missing
    // nothing is printed.
    if (Personnel() && Ecole())
        ImprimeRecuRepasPersonnel(*this, Ecole()->CodeUtilisateur, *Personnel(), paiement);
}

void TFrmCompteRepasPersonnel::OffreRapports()
{
    OffreRapportsPersonnel(*this);
}

void TFrmCompteRepasPersonnel::ImprimeRapport(const TPrintChoiceMessage &choix)
{
    ImprimeRapportPersonnel(*this, choix);
}

// The four documents that cover a period read these dates at the moment they print. The staff
// letters ignore them.
void TFrmCompteRepasPersonnel::SetPeriodeImpression(TDateTime debut, TDateTime fin)
{
    m_debutImpression = debut;
    m_finImpression = fin;
}

void TFrmCompteRepasPersonnel::ImprimeApprovisionnement(const QList<TPersonnel *> &personnels)
{
    if (Ecole())
        PrintStaffLetters(*Ecole(), personnels, 0, false, this);
}

void TFrmCompteRepasPersonnel::ImprimeReleveRepas(const QList<TPersonnel *> &personnels)
{
    // Same routine as ImprimeFacture, told apart by the flag alone: false here, true there. A
    // change to the arguments of one usually concerns the other.
    if (Ecole())
        ImprimeReleveRepasPersonnel(*Ecole(), personnels, false, m_debutImpression, m_finImpression);
}

void TFrmCompteRepasPersonnel::ImprimeFacture(const QList<TPersonnel *> &personnels)
{
    if (Ecole())
        ImprimeReleveRepasPersonnel(*Ecole(), personnels, true, m_debutImpression, m_finImpression);
}

void TFrmCompteRepasPersonnel::ImprimeReleveCompte(const QList<TPersonnel *> &personnels, bool facture)
{
    if (Ecole())
        ImprimeReleveComptePersonnel(*Ecole(), personnels, m_debutImpression, m_finImpression, facture);
}

void TFrmCompteRepasPersonnel::ImprimeRecapRemboursements(const QList<TPersonnel *> &personnels)
{
    if (Ecole())
        ImprimeRecapRemboursementsPersonnel(*Ecole(), personnels, Extraits(), m_debutImpression, m_finImpression);
}

bool TFrmCompteRepasPersonnel::RouteImpression(QEvent *event)
{
    return RouteImpressionCompteRepasPersonnel(*this, event);
}

// The bracketed names are left as text here and get their values later through SetVariables, so
// renaming one means renaming it in the receipt's data as well. The built-in layout is assembled
// on every call, even when the school's own template is returned instead.
QByteArray ModeleRecuRepasPersonnel()
{
    const QString nom = QStringLiteral("DocRecuPersonnel");
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    ecole.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    TDocumentLayout d(nom, QStringLiteral("Reçu de paiement"));
    d.Letter(QStringLiteral("MasterDataSet"), ecole);
    d.Paragraph(QStringLiteral("Je soussigné(e) [NomUser] [PrenomUser], en qualité [Fonction] de l'établissement, "
                               "certifie avoir reçu ce [DateJour] la somme de [Montant] € ([MontantLettre])."));
    d.Paragraph(QStringLiteral("Remarque : [REMARQUE]"), false, QStringLiteral("[REMARQUE]"));
    d.Paragraph(QStringLiteral("Pour le compte repas de : [NomPersonnel] [PrenomPersonnel]"), true);
    d.Paragraph(QStringLiteral("Pour servir et valoir ce que de droit, certifié sincère et véritable."));
    d.DatePlace(QStringLiteral("Fait à [LocaliteEcole], le [DateJour]."));
    d.Signature(QStringLiteral("[Fonction]"), QStringLiteral("[NomUser] [PrenomUser]"));
    return SchoolOrBuiltInTemplate(nom, d.Json());
}

// The caller owns the report but also the tree under it, and has to keep the tree alive for as
// long as the report is used. Whatever the tree held before is lost.
std::unique_ptr<TRapport> RapportRecuRepasPersonnel(const TRecuRepasPersonnel &recu, QTreeWidget *arbre)
{
    arbre->clear();
    new QTreeWidgetItem(arbre, QStringList{recu.Noeud});
    auto rapport = std::make_unique<TRapport>(QStringLiteral("Reçu"), ModeleRecuRepasPersonnel(), arbre);
    rapport->SetVariables(recu.Variables);
    rapport->SetPicture(GlobalParams.Logo);
    return rapport;
}

void ImprimeRecuRepasPersonnel(QWidget &parent, const QString &codeUtilisateur, const TPersonnel &personnel,
                               const TRepasPaiement &paiement)
{
    const TRecuRepasPersonnel recu = DonneesRecuRepasPersonnel(personnel, paiement, codeUtilisateur);
    // Declared before the report so that it outlives it: the temporary report below is destroyed
    // at the end of its statement, the tree at the end of the function.
    QTreeWidget arbre(&parent);
    arbre.hide();
    RapportRecuRepasPersonnel(recu, &arbre)->ShowReport();
}

void DockeCompteRepasPersonnel(TFrmMain &main)
{
    if (!VersionModuleRepasAcceptee())
        return;
    main.DockModuleForm([](QWidget *parent) { return new TFrmCompteRepasPersonnel(parent); },
                        kTagCompteRepasPersonnel);
    // Null when the docked window is of another type; the staff tree is then left as it was and no
    // member is handed over.
    auto *form = qobject_cast<TFrmCompteRepasPersonnel *>(main.DockedForm());
    if (!form)
        return;
    main.tvPersonnel->show();
    // Works whether or not docking has already shown the window: a hidden one keeps the member
    // until the show() that follows.
    form->Initialise(main.Ecole(), NodePersonnel(main.tvPersonnel->currentItem()));
    form->show();
}

void InstallCompteRepasPersonnelCommand()
{
    TModuleCommand c;
    // The module is given by its position in ModulesDroits, so the command still points at "Repas"
    // if the list is reordered.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("SpeedButton41");
    c.Caption = QStringLiteral("Compte individuel repas du membre du personnel");
    c.Action = [](TFrmMain &main) { DockeCompteRepasPersonnel(main); };
    RegisterModuleCommand(std::move(c));
    // The entry and money commands are the pupil account's, shared.
    InstallSaisieCompteRepas();
    InstallArgentCompteRepas();
}
