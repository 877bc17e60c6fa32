/*
 * Guides the user from the choice of a certificate model and session, through the award of results
 * in a grid, to the printing or file export of the documents. The wizard works on its own TEcole;
 * an assistant object takes the clicks and typed numbers, and the grid is redrawn from the diploma
 * it returns. Choosing a model reloads the classes and the document buttons; Finish gathers the
 * page entries into a context for the document builders. SetEcole and FormShow must run before the
 * dialog is shown, since a model can't be chosen without the assistant and the parameters.
 */
#include "internships/ui/Wiz_Certificat.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/FolderDialogs.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "internships/Class_Diplomes.h"
#include "internships/DocumentsCertificats.h"
#include "internships/TransmissionCertificats.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "reportcard/ui/Frm_ChoixCertificat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Raw pointer kept as void*: a TClasse on the class nodes and the lstClasse rows, a TEleve on the
// pupil nodes and in the grid's column 0. A reader must cast back to the type stored there; the
// items don't own the object.
constexpr int RoleObjetCertif = Qt::UserRole;
// Set on the header items: the column's result code, or kMarqueCESS for the number column.
constexpr int RoleResultatCertif = Qt::UserRole + 1;
constexpr int RoleMarqueProfils = Qt::UserRole + 2;

// The obtained qualification of a class offering several profiles carries
// a red corner: its profiles were chosen.
class TDelegueCertificat : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class paints first; the other way round, the cell's own background could cover
        // the triangle.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(RoleMarqueProfils).toBool())
            DrawGridCornerTriangle(*painter, option.rect, Qt::red);
    }
};
const QString kMarqueCESS = QStringLiteral("NumCESS");
const QString kRouteCertifAvec = QStringLiteral("RouteAvecResultat");
const QString kRouteCertifSans = QStringLiteral("RouteSansResultat");

// The tag carries the number behind the button: the certificate type on the first page, the
// document's Numero on the documents page.
QRadioButton *RadioCertif(QWidget *parent, const QString &texte, int tag)
{
    auto *r = new QRadioButton(texte, parent);
    r->setProperty("tag", tag);
    return r;
}

} // namespace

TWizCertificat::TWizCertificat(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Attribution des Certificats"));
    resize(900, 600);
    // Finish prints through this replaceable function; another one can be set, or an empty one to
    // print nothing, without changing the flow of the pages.
    Imprime = [](TWizCertificat &wiz) { wiz.ImprimeDocument(); };
    ConstruitPages();
}

TWizCertificat::~TWizCertificat() = default;

void TWizCertificat::ConstruitPages()
{
    auto *racine = new QVBoxLayout(this);
    Wizard1 = new TWizardPages(this);
    racine->addWidget(Wizard1);

    wpChoixCertif = Wizard1->AddPage(QStringLiteral("wpChoixCertif"), QStringLiteral("Modèle de certificat"),
                                     QStringLiteral("Quel est le modèle de certificat à traiter ?"));
    auto *lblType = new QLabel(QStringLiteral("Veuillez sélectionner le modèle de certificat :"), wpChoixCertif);
    lblType->move(5, 5);
    // One button per type, 30 pixels apart: type 1 sits at y = 30, under the label, and type 10 at
    // y = 300. The type is captured by value because the loop variable is gone when the click
    // comes.
    for (int type = 1; type <= 10; ++type) {
        QRadioButton *r = RadioCertif(wpChoixCertif, NomLongCertificat(type), type);
        r->setGeometry(5, 30 * type, 450, 22);
        connect(r, &QRadioButton::clicked, this, [this, type] { ChoixType(type); });
        BoutonsType.append(r);
    }
    // Next stays off until ChoixType has loaded a model, as the later pages depend on m_type and
    // on the class list.
    wpChoixCertif->NextEnabled = false;

    wpSession = Wizard1->AddPage(QStringLiteral("wpSession"), QStringLiteral("Choix de la session"),
                                 QStringLiteral("Quelle session à traiter ?"));
    {
        auto *l = new QVBoxLayout(wpSession);
        rbSession1 = new QRadioButton(QStringLiteral("1ère session"), wpSession);
        rbSession2 = new QRadioButton(QStringLiteral("2ème session"), wpSession);
        rbSession1->setChecked(true);
        l->addWidget(rbSession1);
        l->addWidget(rbSession2);
        l->addStretch();
    }
    // The session is read when the page is left, not at each click, and passed on to the
    // assistant, which exists only after SetEcole.
    wpSession->OnCanHide = [this](bool) {
        m_session = rbSession2->isChecked() ? 2 : 1;
        if (m_assistant)
            m_assistant->Session = m_session;
        return true;
    };

    wpChoixAttributionResultat =
        Wizard1->AddPage(QStringLiteral("wpChoixAttributionResultat"), QStringLiteral("Attribution des résultats"),
                         QStringLiteral("Les résultats sont-ils déjà attribués ?"));
    {
        auto *l = new QVBoxLayout(wpChoixAttributionResultat);
        l->addWidget(new QLabel(QStringLiteral("Souhaitez-vous attribuer les résultats aux élèves ?"),
                                wpChoixAttributionResultat));
        cbAttribuerResultat = new QRadioButton(QStringLiteral("Oui"), wpChoixAttributionResultat);
        cbNePasAttribuerResultat = new QRadioButton(QStringLiteral("Non"), wpChoixAttributionResultat);
        l->addWidget(cbAttribuerResultat);
        l->addWidget(cbNePasAttribuerResultat);
        l->addStretch();
        // The answer picks the route: "Oui" keeps the results page, "Non" jumps over it. Either
        // one opens Next.
        connect(cbAttribuerResultat, &QRadioButton::clicked, this, [this] {
            Wizard1->SetRoute(kRouteCertifAvec);
            wpChoixAttributionResultat->NextEnabled = true;
            Wizard1->UpdateButtons();
        });
        connect(cbNePasAttribuerResultat, &QRadioButton::clicked, this, [this] {
            Wizard1->SetRoute(kRouteCertifSans);
            wpChoixAttributionResultat->NextEnabled = true;
            Wizard1->UpdateButtons();
        });
    }
    wpChoixAttributionResultat->NextEnabled = false;

    wpAttributionResultat = Wizard1->AddPage(QStringLiteral("wpAttributionResultat"),
                                             QStringLiteral("Attribution des résultats"), QString());
    {
        auto *l = new QHBoxLayout(wpAttributionResultat);
        auto *split = new QSplitter(wpAttributionResultat);
        TreeView1 = new QTreeWidget(split);
        TreeView1->setHeaderHidden(true);
        grdCertificat = new QTableWidget(split);
        grdCertificat->setSelectionMode(QAbstractItemView::SingleSelection);
        split->addWidget(TreeView1);
        split->addWidget(grdCertificat);
        split->setSizes({220, 640});
        l->addWidget(split);
        connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
        connect(grdCertificat, &QTableWidget::cellClicked, this, &TWizCertificat::ClicCellule);
        // cellChanged also fires for the program's own writes, which is why its handler tests
        // m_remplissage.
        connect(grdCertificat, &QTableWidget::cellChanged, this, &TWizCertificat::grdCertificatCellEdited);
        // A view doesn't own its delegate; having the grid as parent gets it deleted with the
        // grid.
        grdCertificat->setItemDelegate(new TDelegueCertificat(grdCertificat));
        // A right click selects the cell under the mouse, then acts as a left one.
        grdCertificat->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grdCertificat, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            const QModelIndex index = grdCertificat->indexAt(pos);
            if (m_occupe || !index.isValid() || index.column() < 1)
                return;
            grdCertificat->setCurrentCell(index.row(), index.column());
            ClicCellule(index.row(), index.column());
        });
    }
    wpAttributionResultat->OnShow = [this](bool) { wpAttributionResultatShow(); };

    wpChoixDocument = Wizard1->AddPage(QStringLiteral("wpChoixDocument"), QStringLiteral("Documents à imprimer"),
                                       QStringLiteral("Quels sont les documents à imprimer ?"));
    {
        auto *l = new QVBoxLayout(wpChoixDocument);
        sbDocument = new QScrollArea(wpChoixDocument);
        auto *contenu = new QWidget;
        contenu->setMinimumSize(500, 360);
        sbDocument->setWidget(contenu);
        sbDocument->setWidgetResizable(true);
        l->addWidget(sbDocument);
    }
    wpChoixDocument->NextEnabled = false;
    wpChoixDocument->OnShow = [this](bool) { wpChoixDocumentShow(); };

    wpSignature = Wizard1->AddPage(
        QStringLiteral("wpSignature"), QStringLiteral("Authentification des documents"),
        QStringLiteral("Veuillez indiquer les dates et les personnes authentifiant les documents"));
    {
        auto *f = new QFormLayout(wpSignature);
        cbDocumentDateAu = new QCheckBox(QStringLiteral("Les documents seront datés au:    "), wpSignature);
        cbDocumentDateAu->setChecked(true);
        dtDocument = new QDateEdit(wpSignature);
        dtDocument->setCalendarPopup(true);
        f->addRow(cbDocumentDateAu, dtDocument);
        // Without the tick the date field is hidden, and ImprimeDocument then leaves DateDocument
        // unset.
        connect(cbDocumentDateAu, &QCheckBox::toggled, this, [this](bool coche) {
            cbDocumentDateAu->setText(coche ? QStringLiteral("Les documents seront datés au:    ")
                                            : QStringLiteral("Les documents ne seront pas datés"));
            dtDocument->setVisible(coche);
        });
        auto ligne = [this, f](const QString &titre) {
            auto *e = new QLineEdit(wpSignature);
            f->addRow(titre, e);
            return e;
        };
        edCivilitePresident = ligne(QStringLiteral("Civilité (président) :"));
        edNomPresident = ligne(QStringLiteral("Nom :"));
        edPrenomPresident = ligne(QStringLiteral("Prénom :"));
        edFonctionPresident = ligne(QStringLiteral("Fonction :"));
        edCiviliteSecretaire = ligne(QStringLiteral("Civilité (secrétaire) :"));
        edNomSecretaire = ligne(QStringLiteral("Nom :"));
        edPrenomSecretaire = ligne(QStringLiteral("Prénom :"));
        edFonctionSecretaire = ligne(QStringLiteral("Fonction :"));
    }

    wpChoixClasse = Wizard1->AddPage(QStringLiteral("wpChoixClasse"), QStringLiteral("Selection des classes"),
                                     QString());
    {
        auto *l = new QVBoxLayout(wpChoixClasse);
        lstClasse = new QTreeWidget(wpChoixClasse);
        lstClasse->setHeaderLabels({QStringLiteral("Code Classe"), QStringLiteral("Code Grille"),
                                    QStringLiteral("Grille"), QStringLiteral("Niveau")});
        l->addWidget(lstClasse);
        auto *boutons = new QHBoxLayout;
        auto *tous = new QPushButton(QStringLiteral("Tous sélectionner"), wpChoixClasse);
        auto *aucun = new QPushButton(QStringLiteral("Ne rien sélectionner"), wpChoixClasse);
        boutons->addWidget(tous);
        boutons->addWidget(aucun);
        boutons->addStretch();
        l->addLayout(boutons);
        auto coche = [this](bool oui) {
            for (int i = 0; i < lstClasse->topLevelItemCount(); ++i)
                lstClasse->topLevelItem(i)->setCheckState(0, oui ? Qt::Checked : Qt::Unchecked);
        };
        connect(tous, &QPushButton::clicked, this, [coche] { coche(true); });
        connect(aucun, &QPushButton::clicked, this, [coche] { coche(false); });
    }
    // Only the documents printed class by class ask for the classes.
    wpChoixClasse->OnShow = [this](bool forward) {
        // A document not printed class by class skips this page in the direction of travel: on to
        // the end page, or back to the signatures. Jumping forward in both cases would make Back
        // from the last page return to that page.
        if (!m_document.PageClasse)
            Wizard1->ShowPage(forward ? QStringLiteral("wmPageDeFin") : QStringLiteral("wpSignature"), forward);
    };

    wmPageDeFin = Wizard1->AddPage(QStringLiteral("wmPageDeFin"),
                                   QStringLiteral("Fin de l'assistant de gestion des certificats"), QString());
    {
        auto *l = new QVBoxLayout(wmPageDeFin);
        cbInclureEchecs = new QCheckBox(QStringLiteral("Inclure les élèves n'ayant pas obtenu le certificat"),
                                        wmPageDeFin);
        cbPrintEncore = new QCheckBox(
            QStringLiteral("Imprimer d'autres documents relatifs au certificat actuellement traité"), wmPageDeFin);
        cbCertificatEncore =
            new QCheckBox(QStringLiteral("Retourner à la sélection des modèles de certificats"), wmPageDeFin);
        l->addWidget(cbInclureEchecs);
        l->addWidget(cbPrintEncore);
        l->addWidget(cbCertificatEncore);
        l->addStretch();
        // Ticking one box clears the other. The clearing emits toggled(false), which both handlers
        // ignore, so they can't call each other endlessly.
        connect(cbPrintEncore, &QCheckBox::toggled, this, [this](bool c) {
            if (c)
                cbCertificatEncore->setChecked(false);
        });
        connect(cbCertificatEncore, &QCheckBox::toggled, this, [this](bool c) {
            if (c)
                cbPrintEncore->setChecked(false);
        });
    }
    wmPageDeFin->FinishVisible = true;

    const QStringList avec{QStringLiteral("wpChoixCertif"),        QStringLiteral("wpSession"),
                           QStringLiteral("wpChoixAttributionResultat"), QStringLiteral("wpAttributionResultat"),
                           QStringLiteral("wpChoixDocument"),      QStringLiteral("wpSignature"),
                           QStringLiteral("wpChoixClasse"),        QStringLiteral("wmPageDeFin")};
    // Same pages and order, less the results grid. The routes find the pages by name, so a page
    // renamed above must be renamed here and in the ShowPage calls.
    QStringList sans = avec;
    sans.removeAll(QStringLiteral("wpAttributionResultat"));
    Wizard1->AddRoute(kRouteCertifAvec, avec);
    Wizard1->AddRoute(kRouteCertifSans, sans);
    Wizard1->SetRoute(kRouteCertifAvec);
    Wizard1->OnFinish = [this] { wmWizard1Finish(); };
    Wizard1->OnCancel = [this] { wmWizard1Cancel(); };
    // Comes last, once the pages, routes and handlers are in place.
    Wizard1->ShowPage(QStringLiteral("wpChoixCertif"), true);
}

// Builds the wizard's own school from the caller's settings and then the assistant on it, in that
// order. A null school builds nothing; if no earlier call supplied one, ChoixType and
// ImprimeDocument return at once.
void TWizCertificat::SetEcole(TEcole *ecole)
{
    m_occupe = false;
    if (!ecole)
        return;
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), ecole->AnneeScolaire, ecole->CodeImplantationFiltre, true,
                                       TDateTime(), ecole->ListeImplantations, ecole->AnneePassee);
    // These three aren't constructor arguments and must be carried over by hand, or the wizard's
    // school would not follow the caller's read-only state, restriction and user code.
    m_ecole->LectureSeule = ecole->LectureSeule;
    m_ecole->RestrictionEducateurs = ecole->RestrictionEducateurs;
    m_ecole->CodeUtilisateur = ecole->CodeUtilisateur;
    m_assistant = std::make_unique<TAssistantCertificat>(*m_ecole, ecole->CodeUtilisateur);
    // The assistant's way to ask for profiles. The choice is read from the dialog only when it is
    // accepted; false tells the assistant that the user cancelled.
    m_assistant->ChoixProfils = [this](const QStringList &offerts, QStringList &choisis, const QString &nom) {
        // The current cell is noted before the grid is disabled and set again afterwards.
        // Meanwhile m_occupe makes ClicCellule and the right click ignore input.
        const int ligne = grdCertificat->currentRow();
        const int colonne = grdCertificat->currentColumn();
        m_occupe = true;
        grdCertificat->setEnabled(false);
        TFrmChoixCertificat choix(this);
        choix.SetCertificats(offerts, choisis, nom.toUpper());
        const bool confirme = choix.ShowModal() == QDialog::Accepted;
        if (confirme)
            choix.GetCertificats(choisis);
        m_occupe = false;
        grdCertificat->setEnabled(true);
        grdCertificat->setCurrentCell(ligne, colonne);
        grdCertificat->viewport()->update();
        return confirme;
    };
}

// Stores the values only; FormShow copies them to the signature fields, so this must be called
// first. The civility is read again at print time for DirFemme.
void TWizCertificat::SetDirection(int civilite, const QString &nom, const QString &prenom, const QString &fonction)
{
    m_civiliteDirection = civilite;
    m_nomDirection = nom;
    m_prenomDirection = prenom;
    m_fonctionDirection = fonction;
}

void TWizCertificat::FormShow()
{
    // The loads share one try: a failure is shown, the objects not yet reached stay as they were,
    // and the window still opens. On a first opening these are null: ChoixType then does nothing
    // without m_param, InitGrille draws no result column without m_paramResultats, and
    // CreerChoixDocuments makes no button without m_documents.
    try {
        m_param = std::make_unique<TParamDiplomes>();
        m_paramResultats = std::make_unique<TParamResultatDiplomes>();
        m_documents = std::make_unique<TDocumentsDiplomes>();
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
    }
    // Zero stands for "not chosen yet": InitGrille then draws the name column alone, and session 0
    // is shown and printed as the first.
    m_type = 0;
    m_session = 0;
    InitGrille();
    edCiviliteSecretaire->setText(QStringLiteral("Le Secrétaire"));
    // Code 1 gives the masculine title, 2 and 3 the feminine one, and another value an empty
    // field. The wording matters later, as ImprimeDocument looks for "Présidente" in it.
    edCivilitePresident->setText(m_civiliteDirection == 1                              ? QStringLiteral("Le Président")
                                 : m_civiliteDirection == 2 || m_civiliteDirection == 3 ? QStringLiteral("La Présidente")
                                                                                        : QString());
    edNomPresident->setText(m_nomDirection);
    edPrenomPresident->setText(m_prenomDirection);
    edFonctionPresident->setText(m_fonctionDirection);
}

void TWizCertificat::ChoixType(int type)
{
    if (!m_assistant || !m_param)
        return;
    // The type has to be set here and on the assistant before ChargerClasses, which reads m_type
    // and calls the assistant.
    m_type = type;
    m_assistant->Type = type;
    // setChecked emits no clicked signal, so this can't call ChoixType again; it keeps the buttons
    // right when the method is called directly.
    for (QRadioButton *r : BoutonsType)
        r->setChecked(r->property("tag").toInt() == type);
    ChargerClasses();
    CreerChoixDocuments();
    wpChoixCertif->NextEnabled = true;
    Wizard1->UpdateButtons();
}

void TWizCertificat::ChargerClasses()
{
    const QList<TClasseArbreCertificat> classes = ClassesCertificat(*m_ecole, *m_param, m_type);
    // The pupils of the listed classes go to the assistant in one list, before the grid reads any
    // diploma, so that it shows the updated results.
    QList<TEleve *> eleves;
    for (const TClasseArbreCertificat &c : classes)
        eleves += c.Eleves;
    // The decisions' session is the study row's, not the page's.
    m_copiesDelibe = m_assistant->MiseAJourDepuisDelibe(eleves);
    AfficheClasses(classes);
    // The old class came from the previous model's list. With no class and a cleared tree, the
    // results page picks the first class when it is next shown.
    m_classe = nullptr;
    InitGrille();
}

void TWizCertificat::AfficheClasses(const QList<TClasseArbreCertificat> &classes)
{
    // Kept beside the two trees because ClassesImprimees needs the pupils of a class, while an
    // lstClasse row holds only the class pointer.
    m_classesArbre = classes;
    TreeView1->clear();
    lstClasse->clear();
    for (const TClasseArbreCertificat &c : classes) {
        auto *noeud = new QTreeWidgetItem(TreeView1, {c.Classe->GetCodeEtSousClasse()});
        noeud->setData(0, RoleObjetCertif, QVariant::fromValue<void *>(c.Classe));
        for (TEleve *e : c.Eleves) {
            auto *fils = new QTreeWidgetItem(noeud, {e->NOM.toUpper() + QLatin1Char(' ') + e->PRENOM.toUpper()});
            fils->setData(0, RoleObjetCertif, QVariant::fromValue<void *>(e));
        }
        auto *item = new QTreeWidgetItem(lstClasse, {c.Classe->ClasseCode, c.Classe->GrilleCode,
                                                      c.Classe->Libelle1, QString::number(c.Classe->Niveau)});
        // Setting a state is what makes the check box appear. Rows start unticked, so a
        // class-by-class document needs an explicit choice.
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, RoleObjetCertif, QVariant::fromValue<void *>(c.Classe));
    }
}

int TWizCertificat::ColonneCESS() const
{
    // The number comes after the name and the results: with three result columns (1 to 3) it is
    // column 4. For other types the -1 matches no real cell, so tests against it simply fail.
    return m_type == CertificatCESS ? int(m_colonnes.size()) + 1 : -1;
}

void TWizCertificat::InitGrille()
{
    // Keeps grdCertificatCellEdited quiet during the rebuild. The flag is false again on return,
    // so a caller that goes on filling must raise it itself, as RemplirGrille does.
    m_remplissage = true;
    grdCertificat->clear();
    grdCertificat->setRowCount(0);
    // Must precede the calls to ColonneCESS, which counts these columns. With no parameters or no
    // type the list is empty.
    m_colonnes = m_paramResultats && m_type > 0 ? ColonnesResultats(*m_paramResultats, m_type)
                                                : QList<TColonneResultat>();
    const int cess = m_type == CertificatCESS ? 1 : 0;
    // Name, results and, for the CESS, its number: three results make 5 columns for that type and
    // 4 for another.
    grdCertificat->setColumnCount(1 + int(m_colonnes.size()) + cess);
    auto *entete0 = new QTableWidgetItem(m_session == 2 ? QStringLiteral("2e Session") : QStringLiteral("1re Session"));
    QFont gras = entete0->font();
    gras.setBold(true);
    entete0->setFont(gras);
    grdCertificat->setHorizontalHeaderItem(0, entete0);
    grdCertificat->setColumnWidth(0, 150);
    for (int i = 0; i < m_colonnes.size(); ++i) {
        auto *h = new QTableWidgetItem(m_colonnes[i].Titre);
        h->setData(RoleResultatCertif, m_colonnes[i].Resultat);
        grdCertificat->setHorizontalHeaderItem(i + 1, h);
        grdCertificat->setColumnWidth(i + 1, 95);
    }
    if (cess) {
        auto *h = new QTableWidgetItem(QStringLiteral("N° CESS"));
        h->setData(RoleResultatCertif, kMarqueCESS);
        grdCertificat->setHorizontalHeaderItem(ColonneCESS(), h);
        grdCertificat->setColumnWidth(ColonneCESS(), 95);
    }
    m_remplissage = false;
}

void TWizCertificat::RemplirGrille(TClasse *classe)
{
    // Remembered even when null, as wpAttributionResultatShow refills the grid from it.
    m_classe = classe;
    InitGrille();
    if (!classe)
        return;
    m_remplissage = true;
    for (int i = 0; i < classe->NbEleves(); ++i) {
        TEleve *e = classe->GetEleve(i);
        if (!e || !EleveDansGrilleCertificat(*e, *classe, m_type))
            continue;
        // Rows count the pupils kept, not their index in the class: if pupil 0 is filtered out,
        // pupil 1 gets row 0. Hence the pointer stored in column 0, by which EleveLigne finds the
        // pupil again.
        const int ligne = grdCertificat->rowCount();
        grdCertificat->insertRow(ligne);
        auto *nom = new QTableWidgetItem(e->NOM.toUpper() + QLatin1Char(' ') + e->PRENOM);
        nom->setFlags(Qt::ItemIsEnabled);
        QFont gras = nom->font();
        gras.setBold(true);
        nom->setFont(gras);
        nom->setData(RoleObjetCertif, QVariant::fromValue<void *>(e));
        grdCertificat->setItem(ligne, 0, nom);
        for (int c = 1; c <= m_colonnes.size(); ++c) {
            auto *cell = new QTableWidgetItem;
            // Without the editable flag a result can't be typed; it changes through ClicCellule.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grdCertificat->setItem(ligne, c, cell);
        }
        // Default item flags include editing, so this number can be typed, and the change then
        // reaches grdCertificatCellEdited.
        if (ColonneCESS() > 0)
            grdCertificat->setItem(ligne, ColonneCESS(), new QTableWidgetItem);
        m_remplissage = false;
        RafraichirLigne(ligne);
        m_remplissage = true;
    }
    m_remplissage = false;
    // Column 0 holds the name, so the first result cell becomes the current one.
    if (grdCertificat->rowCount() > 0 && grdCertificat->columnCount() > 1)
        grdCertificat->setCurrentCell(0, 1);
}

TEleve *TWizCertificat::EleveLigne(int ligne) const
{
    const QTableWidgetItem *nom = grdCertificat->item(ligne, 0);
    return nom ? static_cast<TEleve *>(nom->data(RoleObjetCertif).value<void *>()) : nullptr;
}

// Redraws a row from the assistant's diploma, if there is one. It writes the matching result
// column and leaves the text of the others alone, so a caller moving a result must empty the row
// first, as ClicCellule does.
void TWizCertificat::RafraichirLigne(int ligne)
{
    TEleve *eleve = EleveLigne(ligne);
    if (!eleve || !m_assistant)
        return;
    // The former value is put back at the end, so a nested call doesn't drop a guard raised by its
    // caller.
    const bool remplissage = m_remplissage;
    m_remplissage = true;
    if (const TDiplome *d = m_assistant->Diplome(*eleve)) {
        for (int c = 1; c <= m_colonnes.size(); ++c)
            if (m_colonnes[c - 1].Resultat == d->TYPE_RESULTAT)
                grdCertificat->item(ligne, c)->setText(TexteResultat(m_colonnes[c - 1].Titre, d->TYPE_SESSION));
        if (ColonneCESS() > 0)
            grdCertificat->item(ligne, ColonneCESS())->setText(d->NUMERO);
    }
    for (int c = 1; c <= m_colonnes.size(); ++c) {
        QTableWidgetItem *cell = grdCertificat->item(ligne, c);
        // The colour follows the cell's text, not the diploma, so a cell just emptied loses it. An
        // invalid colour also gives the default background.
        const bool colore = !cell->text().isEmpty() && cell->text().contains(m_colonnes[c - 1].Titre);
        const QColor couleur = CouleurResultat(c, m_type);
        cell->setBackground(colore && couleur.isValid() ? QBrush(couleur) : QBrush());
        if (m_type == CertificatQualification && c == 1) {
            const TDiplome *d = m_assistant->Diplome(*eleve);
            // The mark needs an obtained result and at least two profiles on offer; with one there
            // was nothing to choose. It is rewritten at each refresh, so it goes away when the
            // result changes.
            const bool marque = d && d->TYPE_RESULTAT == ResultatObtenu && m_assistant->ProfilsOfferts &&
                                m_assistant->ProfilsOfferts(*eleve).size() > 1;
            cell->setData(RoleMarqueProfils, marque);
            cell->setToolTip(marque ? d->GetNomsCQ().join(QStringLiteral(", ")) : QString());
        }
    }
    m_remplissage = remplissage;
}

void TWizCertificat::ClicCellule(int ligne, int colonne)
{
    // Results fill columns 1 to m_colonnes.size(); the name and the CESS number fall outside.
    // Before a model is chosen the list is empty, so a click stops here and m_assistant isn't
    // touched.
    if (m_occupe || colonne < 1 || colonne > m_colonnes.size())
        return;
    TEleve *eleve = EleveLigne(ligne);
    if (!eleve)
        return;
    QTableWidgetItem *cell = grdCertificat->item(ligne, colonne);
    // Read before the assistant is called: it needs the state at the time of the click, and so
    // does the clearing below.
    const bool rempli = !cell->text().isEmpty();
    const TAssistantCertificat::TClic clic =
        m_assistant->ClicResultat(*eleve, colonne, m_colonnes[colonne - 1].Resultat, rempli);
    // Refused, or profile choice cancelled: the row is redrawn without being emptied.
    if (clic == TAssistantCertificat::TClic::Refuse || clic == TAssistantCertificat::TClic::ChoixAnnule) {
        RafraichirLigne(ligne);
        return;
    }
    m_remplissage = true;
    // A pupil has one result, so the row is emptied before the new one is written. With column 1
    // filled, a click on the empty column 2 gives rempli = false: both texts go, then
    // RafraichirLigne writes the diploma's column. Vide empties the row as well.
    if (clic == TAssistantCertificat::TClic::Vide || !rempli)
        for (int c = 1; c <= m_colonnes.size(); ++c)
            grdCertificat->item(ligne, c)->setText(QString());
    m_remplissage = false;
    RafraichirLigne(ligne);
}

void TWizCertificat::grdCertificatCellEdited(int ligne, int colonne)
{
    // Skips the program's own writes and the result columns. For a type without a number column
    // ColonneCESS is -1, so the handler stops here.
    if (m_remplissage || colonne != ColonneCESS())
        return;
    TEleve *eleve = EleveLigne(ligne);
    QTableWidgetItem *cell = grdCertificat->item(ligne, colonne);
    if (!eleve || !cell)
        return;
    // An accepted number is redrawn from the diploma, which shows it as stored there. A refused
    // one is wiped under the flag, so that the wipe isn't taken for a new entry.
    if (m_assistant->SetNumeroCESS(*eleve, cell->text())) {
        RafraichirLigne(ligne);
        return;
    }
    m_remplissage = true;
    cell->setText(QString());
    m_remplissage = false;
}

void TWizCertificat::TreeView1Click()
{
    QTreeWidgetItem *noeud = TreeView1->currentItem();
    if (!noeud)
        return;
    // A pupil's node holds a TEleve, so the code climbs to the class node before the cast to
    // TClasse. Clicking a pupil thus shows his whole class.
    if (noeud->parent())
        noeud = noeud->parent();
    RemplirGrille(static_cast<TClasse *>(noeud->data(0, RoleObjetCertif).value<void *>()));
}

void TWizCertificat::wpAttributionResultatShow()
{
    // No current node means that the tree was just reloaded: the first class is taken, and the
    // handler is called by hand since setCurrentItem emits no itemClicked. Otherwise the same
    // class is filled again, which brings the session in the header up to date.
    if (TreeView1->topLevelItemCount() > 0 && !TreeView1->currentItem()) {
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
        TreeView1->scrollToItem(TreeView1->topLevelItem(0));
        TreeView1Click();
    } else {
        RemplirGrille(m_classe);
    }
}

void TWizCertificat::CreerChoixDocuments()
{
    // Deleting the buttons detaches them from the scroll area; the list is emptied at once so that
    // it holds no dead pointers. The document picked for the former type is forgotten too.
    qDeleteAll(BoutonsDocument);
    BoutonsDocument.clear();
    m_document = TRapportCertificat{};
    if (m_type <= 0 || !m_documents)
        return;
    const TRapportsCertificat documents = m_documents->GetDocuments(m_type);
    QWidget *contenu = sbDocument->widget();
    int position = 0;
    for (const TRapportCertificat &d : documents) {
        // Entries numbered 0 take no place on the page, and at most ten buttons are made. If the
        // second of three entries has number 0, the third gets position 2, at y = 60.
        if (d.Numero == 0 || position >= 10)
            continue;
        ++position;
        QRadioButton *r = RadioCertif(contenu, d.Libelle, d.Numero);
        r->setGeometry(5, 30 * position, sbDocument->width() - 20, 22);
        r->setEnabled(d.Actif);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        r->show();
        // The document is captured by value, as the list it comes from is local to this method.
        connect(r, &QRadioButton::clicked, this, [this, d] {
            m_document = d;
            wpChoixDocument->NextEnabled = true;
            Wizard1->UpdateButtons();
        });
        BoutonsDocument.append(r);
    }
    wpChoixDocument->NextEnabled = false;
}

void TWizCertificat::wpChoixDocumentShow()
{
    if (!m_ecole)
        return;
    // Proposes a date, replacing one typed earlier on the signature page. For school year 2023,
    // session 2 gives 15 September 2024 and session 1 the report card's end of year; up to and
    // including 2022, session 1 takes GetDateFinAnnee.
    TDateTime date;
    if (m_session == 2)
        date = TDateTime::EncodeDate(m_ecole->AnneeScolaire + 1, 9, 15);
    else if (m_ecole->AnneeScolaire > 2022)
        date = m_ecole->GetDateFinAnneeBulletin();
    else
        date = m_ecole->GetDateFinAnnee();
    dtDocument->setDate(date.ToDate());
    wpChoixClasse->NextEnabled = true;
}

void TWizCertificat::wmWizard1Finish()
{
    // Printing comes before the boxes are read. Either box sends the user back to a page and keeps
    // the dialog open; with none ticked it closes as accepted.
    if (Imprime)
        Imprime(*this);
    if (cbPrintEncore->isChecked()) {
        Wizard1->ShowPage(QStringLiteral("wpChoixDocument"), true);
        return;
    }
    if (cbCertificatEncore->isChecked()) {
        cbCertificatEncore->setChecked(false);
        Wizard1->ShowPage(QStringLiteral("wpChoixCertif"), true);
        return;
    }
    accept();
}

void TWizCertificat::wmWizard1Cancel()
{
    cbPrintEncore->setChecked(false);
    cbCertificatEncore->setChecked(false);
    reject();
}

namespace {

// Goes down the tree depth first: the item of a node is created while the arguments are evaluated,
// then serves as parent for its children. A null parent puts the nodes at the top level.
void AjouteNoeuds(QTreeWidget *arbre, QTreeWidgetItem *parent, const std::vector<TNoeudCertificat> &noeuds)
{
    for (const TNoeudCertificat &n : noeuds)
        AjouteNoeuds(arbre, AddReportItem(arbre, parent, n.Libelle, n.Variables), n.Enfants);
}

} // namespace

// Follows the order of lstClasse and finds each entry by its class pointer, so the pupils are
// those gathered when the model was chosen. With false the ticks are ignored.
QList<TClasseArbreCertificat> TWizCertificat::ClassesImprimees(bool cocheesSeulement) const
{
    QList<TClasseArbreCertificat> classes;
    for (int i = 0; i < lstClasse->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstClasse->topLevelItem(i);
        if (cocheesSeulement && item->checkState(0) != Qt::Checked)
            continue;
        const auto *classe = static_cast<const TClasse *>(item->data(0, RoleObjetCertif).value<void *>());
        for (const TClasseArbreCertificat &c : m_classesArbre)
            if (c.Classe == classe)
                classes.append(c);
    }
    return classes;
}

// Checks the choice, gathers the page entries and the data of the classes, then either writes
// transmission files or builds and previews the reports. A failed check or a cancelled folder
// choice returns before any class data is read.
void TWizCertificat::ImprimeDocument()
{
    const int document = m_document.Numero;
    if (!m_ecole || m_type <= 0 || document <= 0)
        return;
    const int session = m_session == 2 ? 2 : 1;
    // The annexes read every class of the list; the other documents the checked ones.
    const QList<TClasseArbreCertificat> choisies = ClassesImprimees(m_document.PageClasse);
    if (choisies.isEmpty()) {
        ShowWarning(m_document.PageClasse
                        ? QStringLiteral("Aucune classe n'est sélectionnée : aucun document n'est imprimé.")
                        : QStringLiteral("Aucune classe ne concerne ce certificat : aucun document n'est imprimé."));
        return;
    }

    // Works on a copy, so cancelling the folder choice leaves the remembered folder unchanged.
    QString dossier = DossierTransmission;
    const bool transmission = document == 25 || document == 26;
    if (transmission && !BrowseForFolder(this, QStringLiteral("Sélection du répertoire de destination des fichiers "
                                                              "à envoyer"),
                                         dossier))
        return;

    TContexteDocumentsCertificats contexte = ContexteDocumentsCertificats(*m_ecole, m_type, session);
    contexte.DirFemme = m_civiliteDirection == 2 || m_civiliteDirection == 3;
    contexte.NomPresident = edNomPresident->text().trimmed();
    contexte.PrenomPresident = edPrenomPresident->text().trimmed();
    contexte.FonctionPresident = edFonctionPresident->text().trimmed();
    // The title typed on the page decides, whatever its case: "La Présidente" gives 1, while "Le
    // Président" or an empty field gives 0. DirFemme comes from the civility code instead.
    contexte.CivilitePresident =
        edCivilitePresident->text().contains(QStringLiteral("Présidente"), Qt::CaseInsensitive) ? 1 : 0;
    contexte.NomSecretaire = edNomSecretaire->text().trimmed();
    contexte.PrenomSecretaire = edPrenomSecretaire->text().trimmed();
    contexte.FonctionSecretaire = edFonctionSecretaire->text().trimmed();
    contexte.CiviliteSecretaire = edCiviliteSecretaire->text().trimmed();
    contexte.Datee = cbDocumentDateAu->isChecked();
    if (contexte.Datee)
        contexte.DateDocument = TDateTime::FromDate(dtDocument->date());

    QList<TClasseCertificat> classes;
    try {
        // One class that can't be read stops the whole run, so no document is built from part of
        // the selection.
        for (const TClasseArbreCertificat &c : choisies)
            classes.append(DonneesClasseCertificat(*m_ecole, *c.Classe, c.Eleves, m_type, document));
    } catch (const Exception &erreur) {
        ShowError(erreur.Message());
        return;
    }

    if (transmission) {
        const TResultatTransmission resultat = document == 25
                                                   ? EcrireTransmissionAnnexeA(contexte, classes, dossier)
                                                   : EcrireTransmissionPV(contexte, classes, dossier);
        // Remembered as the starting folder for the next transmission, even when the writing
        // reported an error.
        DossierTransmission = dossier;
        if (!resultat.Avertissements.isEmpty())
            ShowWarning(resultat.Avertissements.join(QStringLiteral("\r\n")));
        if (resultat.Erreur.isEmpty())
            ShowInfo(resultat.Message());
        else
            ShowError(resultat.Message());
        return;
    }

    // The seventh alternance year's CESS names the sixth year passed; a label
    // typed here serves this print only.
    for (const auto &[c, e] : ElevesSansLibelleSixieme(contexte, document, classes, cbInclureEchecs->isChecked())) {
        // A reference into classes, the list given to the builder below, so the typed label
        // reaches the document. A declined question or a cancelled entry leaves the pupil as he
        // was.
        TEleveCertificat &eleve = classes[c].Eleves[e];
        if (!AskConfirmation(QuestionLibelleSixieme(eleve)))
            continue;
        QInputDialog saisie(this);
        saisie.setWindowTitle(QStringLiteral("Libellé Officiel de la 6e année réussie"));
        saisie.setLabelText(QStringLiteral("Entrez le nom de l'orientation en 6e année"));
        if (ShowModal(saisie) == QDialog::Accepted)
            eleve.OrientationEtudePrec = saisie.textValue().trimmed();
    }

    TDocumentsCertificats run;
    run.InclureNonObtenus = cbInclureEchecs->isChecked();
    ConstruitDocumentCertificat(contexte, document, classes, classes, run);
    // A stopped run shows its last message and no preview. constLast needs a non-empty list, so
    // whatever sets Arrete must also add a message.
    if (run.Arrete) {
        ShowWarning(run.Messages.constLast());
        return;
    }
    for (const QString &message : std::as_const(run.Messages))
        if (message == kAucunCESS)
            ShowInfo(message);
        else
            ShowWarning(message);

    MontreDocumentsCertificats(run);
}

void MontreDocumentsCertificats(TDocumentsCertificats &run)
{
    // Each tree in its own preview, one after the other.
    for (int i = 0; i < run.Count(); ++i)
        run.Rapport(i).ShowReport();
    // The composite takes its title from the first list, so an empty set must leave here.
    if (run.Listes.empty())
        return;
    // The composite is handed a pointer to each report, so the trees and reports are held here
    // until ShowReport returns. Through unique_ptr their addresses stay fixed while the vectors
    // grow.
    std::vector<std::unique_ptr<QTreeWidget>> arbres;
    std::vector<std::unique_ptr<TRapportListe>> rapports;
    TCompositeReport composite(run.Listes.front().Titre);
    for (const TDocumentsCertificats::TListe &liste : run.Listes) {
        arbres.push_back(std::make_unique<QTreeWidget>());
        AjouteNoeuds(arbres.back().get(), nullptr, liste.Noeuds);
        // The number is taken before the report joins the vector: the first list gets 1, the
        // second 2.
        auto rapport = TRapportListe::CreateNumbered(liste.Titre, ModeleDocumentCertificat(liste.Modele),
                                                     arbres.back().get(), int(rapports.size()) + 1);
        rapport->SetVariables(liste.Variables);
        composite.Add(&rapport->Report());
        rapports.push_back(std::move(rapport));
    }
    composite.ShowReport();
}

void OuvreAssistantCertificats(QWidget *parent, TEcole *ecole)
{
    TWizCertificat wiz(parent);
    // The school goes in first, then FormShow loads the parameters and fills the fields; the modal
    // call comes once both are ready.
    wiz.SetEcole(ecole);
    wiz.FormShow();
    ShowModal(wiz);
}
