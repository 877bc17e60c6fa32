/*
 * Edits a collection of outside bodies: a tree lists them, nine line edits show the current one,
 * and the three buttons add, change or delete. The table kColonnesOrganisme drives the form, entry
 * i giving an edit its label, its column and the TOrganisme member it is copied from and to. Ids
 * tie the tree rows to the collection, with 0 meaning no row or a new body. After a successful
 * write Remplit rebuilds the tree from the collection, so the tree is a view and holds no data of
 * its own.
 */
#include "students/ui/PageOrganismes.h"

#include "core/Droits.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Class_Organisme.h"
#include "model/school/ParamOrganismes.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Param.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

// The constructor reads nine names and sets the nine pointers by position, so a longer or shorter
// table has to stop the build. The order is not checked here: a column moved in the table must be
// moved in both lists below as well.
static_assert(std::size(kColonnesOrganisme) == 9);

TPageOrganismes::TPageOrganismes(TOrganismes *organismes, QWidget *parent)
    : QWidget(parent), lvOrganismes(new QTreeWidget(this)),
      btnAjouterOrganisme(new QPushButton(QStringLiteral("Ajouter"), this)),
      btnModifierOrganisme(new QPushButton(QStringLiteral("Modifier"), this)),
      btnSupprimerOrganisme(new QPushButton(QStringLiteral("Supprimer"), this)), m_organismes(organismes)
{
    setObjectName(QStringLiteral("PageOrganismes"));
    // m_propres owns the collection in this case alone. The methods go through m_organismes, which
    // does not own what the caller passed, so that collection must outlive the page.
    if (!m_organismes) {
        m_propres = std::make_unique<TOrganismes>();
        m_organismes = m_propres.get();
    }
    lvOrganismes->setObjectName(QStringLiteral("lvOrganismes"));
    lvOrganismes->setRootIsDecorated(false);
    lvOrganismes->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Localité"),
                                   QStringLiteral("Téléphone"), QStringLiteral("Personne de contact")});
    lvOrganismes->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    const char *noms[] = {"edNomOrganisme",   "edAdresseOrganisme",    "edNumeroOrganisme",
                          "edBoiteOrganisme", "edCodePostalOrganisme", "edLocaliteOrganisme",
                          "edPaysOrganisme",  "edTelephoneOrganisme",  "edContactOrganisme"};
    auto *saisie = new QFormLayout;
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::fromLatin1(noms[i]));
        LieAColonne(m_edits[i], QStringLiteral("ORGANISME_EXTERIEUR"),
                    QString::fromLatin1(kColonnesOrganisme[i].Colonne));
        saisie->addRow(QString::fromUtf16(kColonnesOrganisme[i].Libelle), m_edits[i]);
    }
    // Second names for the same widgets, by table position: entry 5 of kColonnesOrganisme has to
    // be the locality, or the public name would point at another field.
    edNomOrganisme = m_edits[0];
    edAdresseOrganisme = m_edits[1];
    edNumeroOrganisme = m_edits[2];
    edBoiteOrganisme = m_edits[3];
    edCodePostalOrganisme = m_edits[4];
    edLocaliteOrganisme = m_edits[5];
    edPaysOrganisme = m_edits[6];
    edTelephoneOrganisme = m_edits[7];
    edContactOrganisme = m_edits[8];
    btnAjouterOrganisme->setObjectName(QStringLiteral("btnAjouterOrganisme"));
    btnModifierOrganisme->setObjectName(QStringLiteral("btnModifierOrganisme"));
    btnSupprimerOrganisme->setObjectName(QStringLiteral("btnSupprimerOrganisme"));

    auto *boutons = new QHBoxLayout;
    for (QPushButton *b : {btnAjouterOrganisme, btnModifierOrganisme, btnSupprimerOrganisme}) {
        // The logic refuses too; the buttons only spare a refusal.
        b->setEnabled(PeutEcrire(kDroitParametresEcole));
        boutons->addWidget(b);
    }
    boutons->addStretch(1);
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(lvOrganismes, 1);
    colonne->addLayout(saisie);
    colonne->addLayout(boutons);

    connect(lvOrganismes, &QTreeWidget::currentItemChanged, this, [this] { AfficheSelection(); });
    connect(btnAjouterOrganisme, &QPushButton::clicked, this, [this] { Enregistre(0); });
    // Without a current row the id is 0, which Enregistre takes as an addition, hence the test
    // before the call.
    connect(btnModifierOrganisme, &QPushButton::clicked, this, [this] {
        if (const int id = IdLigneParam(lvOrganismes))
            Enregistre(id);
    });
    connect(btnSupprimerOrganisme, &QPushButton::clicked, this, [this] { Supprime(); });
    Remplit(0);
}

TPageOrganismes::~TPageOrganismes() = default;

// `selection` goes along with each row's Id, so a row just written can be found again after the
// rebuild, whatever its new place.
void TPageOrganismes::Remplit(int selection)
{
    lvOrganismes->clear();
    for (int i = 0; i < m_organismes->Count(); ++i) {
        const TOrganisme *o = m_organismes->GetItem(i);
        AjouteLigneParam(lvOrganismes, {o->NOM, o->LOCALITE, o->TELEPHONE, o->PERSONNE_CONTACT}, o->Id,
                         selection);
    }
}

// With no row, or an Id the collection lacks, the edits keep their text.
void TPageOrganismes::AfficheSelection()
{
    const TOrganisme *o = m_organismes->FindById(IdLigneParam(lvOrganismes));
    if (!o)
        return;
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(o->*kColonnesOrganisme[i].Membre);
}

// The Id is left as TOrganisme sets it: the form has no field for it, and Enregistre passes it
// separately.
TOrganisme TPageOrganismes::Saisie() const
{
    TOrganisme o;
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        o.*kColonnesOrganisme[i].Membre = m_edits[i]->text();
    return o;
}

// An `id` of 0 adds, another value changes that body. `ecrit` starts as `id` and its address goes
// to the save, which can report the row written: an addition starts at 0, and if 12 comes back,
// Remplit(12) runs. On failure nothing is refilled, so the typed text stays for another try.
void TPageOrganismes::Enregistre(int id)
{
    const TOrganisme saisie = Saisie();
    int ecrit = id;
    if (EcritPageParam([&](QString &message) {
            return EnregistreOrganisme(*m_organismes, id, saisie, message, &ecrit);
        }))
        Remplit(ecrit);
}

void TPageOrganismes::Supprime()
{
    if (SupprimeLigneParam(lvOrganismes, [this](int id, QString &message) {
            return SupprimeOrganisme(*m_organismes, id, message);
        }))
        Remplit(0);
}

// The lambda runs when a page is wanted, not at installation. With a year, the page edits that
// year's own collection; without one, the null pointer makes it create its own.
void InstallParamOrganismes()
{
    AjoutePageParamAnnee(kTitrePageOrganismes, [](TFrmParam &fenetre, TEcole *ecole) -> QWidget * {
        return new TPageOrganismes(ecole ? ecole->GetOrganismes() : nullptr, &fenetre);
    });
}
