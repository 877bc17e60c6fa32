#include "shell/Frm_Search.h"

#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdint>

namespace {
const QString kCriteresVides =
    QStringLiteral("Veuillez introduire au moins le début du nom ou du prénom de l'élève.");
const QString kTropDeResultats =
    QStringLiteral("Trop d'élèves correspondent à la recherche : précisez le nom.");
const QString kAucunResultat = QStringLiteral("Aucun élève trouvé.");
const QString kAbsentDeLArbre = QStringLiteral("Cet élève n'apparaît pas dans l'arbre.");
// RechercheEleves' answer when the search stopped past its hundred places.
constexpr std::int32_t kTropDEleves = 999999;

enum Colonne { kColNom, kColPrenom, kColClasse, kColSortie };
} // namespace

TFrmSearch::TFrmSearch(TEcole *ecole, QTreeWidget *arbre, QWidget *parent)
    : QDialog(parent), lblNom(new QLabel(this)), edtNom(new QLineEdit(this)), lblPrenom(new QLabel(this)),
      edtPrenom(new QLineEdit(this)), chkSortis(new QCheckBox(this)), btnRechercher(new QPushButton(this)),
      lstResultats(new QTreeWidget(this)), lblResultat(new QLabel(this)),
      btnSelectionner(new QPushButton(this)), btnAnnuler(new QPushButton(this)), m_ecole(ecole),
      m_arbre(arbre)
{
    setObjectName(QStringLiteral("FrmSearch"));
    setWindowTitle(QStringLiteral("Recherche d'un élève"));

    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblNom->setText(QStringLiteral("Nom :"));
    edtNom->setObjectName(QStringLiteral("edtNom"));
    lblNom->setBuddy(edtNom);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    lblPrenom->setText(QStringLiteral("Prénom :"));
    edtPrenom->setObjectName(QStringLiteral("edtPrenom"));
    lblPrenom->setBuddy(edtPrenom);
    chkSortis->setObjectName(QStringLiteral("chkSortis"));
    chkSortis->setText(QStringLiteral("Inclure les élèves radiés"));
    btnRechercher->setObjectName(QStringLiteral("btnRechercher"));
    btnRechercher->setText(QStringLiteral("Rechercher"));
    btnRechercher->setDefault(true);

    lstResultats->setObjectName(QStringLiteral("lstResultats"));
    lstResultats->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Classe"),
                                   QStringLiteral("Sortie")});
    lstResultats->setRootIsDecorated(false);
    lstResultats->setUniformRowHeights(true);
    lstResultats->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResultats->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblResultat->setObjectName(QStringLiteral("lblResultat"));

    btnSelectionner->setObjectName(QStringLiteral("btnSelectionner"));
    btnSelectionner->setText(QStringLiteral("Sélectionner"));
    btnSelectionner->setEnabled(false);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setText(QStringLiteral("Annuler"));
    // Enter should go to whichever button the state calls for, not the focused one.
    for (QPushButton *b : {btnRechercher, btnSelectionner, btnAnnuler})
        b->setAutoDefault(false);

    auto *criteres = new QGridLayout;
    criteres->addWidget(lblNom, 0, 0);
    criteres->addWidget(edtNom, 0, 1);
    criteres->addWidget(lblPrenom, 1, 0);
    criteres->addWidget(edtPrenom, 1, 1);
    criteres->addWidget(chkSortis, 2, 1);
    criteres->addWidget(btnRechercher, 2, 2);
    auto *boutons = new QHBoxLayout;
    boutons->addWidget(lblResultat, 1);
    boutons->addWidget(btnSelectionner);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(criteres);
    layout->addWidget(lstResultats, 1);
    layout->addLayout(boutons);
    resize(560, 420);

    connect(btnRechercher, &QPushButton::clicked, this, &TFrmSearch::btnRechercherClick);
    connect(btnSelectionner, &QPushButton::clicked, this, &TFrmSearch::btnSelectionnerClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstResultats, &QTreeWidget::itemDoubleClicked, this, &TFrmSearch::lstResultatsDblClick);
    connect(lstResultats, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *courant) { btnSelectionner->setEnabled(courant != nullptr); });
    connect(edtNom, &QLineEdit::textEdited, this, &TFrmSearch::RechercheModifiee);
    connect(edtPrenom, &QLineEdit::textEdited, this, &TFrmSearch::RechercheModifiee);
    connect(chkSortis, &QCheckBox::toggled, this, [this] {
        if (m_resultatsAJour)
            Recherche(false);
    });
}

void TFrmSearch::btnRechercherClick()
{
    Recherche(true);
}

void TFrmSearch::Recherche(bool avertirSiVide)
{
    const QString nom = edtNom->text().trimmed();
    const QString prenom = edtPrenom->text().trimmed();
    if (nom.isEmpty() && prenom.isEmpty()) {
        if (avertirSiVide) {
            ShowWarning(kCriteresVides);
            edtNom->setFocus();
        }
        return;
    }

    lstResultats->clear();
    lblResultat->clear();
    btnRechercher->setDefault(true);
    std::array<std::int32_t, 101> trouves{};
    m_ecole->RechercheEleves(nom, prenom, chkSortis->isChecked(), trouves);
    m_resultatsAJour = true;
    if (trouves[0] == kTropDEleves) {
        ShowWarning(kTropDeResultats);
        edtNom->setFocus();
        return;
    }
    if (trouves[0] == 0) {
        lblResultat->setText(kAucunResultat);
        return;
    }

    for (int i = 1; i <= trouves[0]; ++i) {
        const TEleve *e = m_ecole->GetEleveById(trouves[i]);
        if (!e)
            continue;
        auto *ligne = new QTreeWidgetItem(lstResultats);
        ligne->setText(kColNom, e->GetNomMajuscule());
        ligne->setText(kColPrenom, e->PRENOM);
        ligne->setText(kColClasse, e->Classe ? e->Classe->GetLibelle() : e->CLASSE_CODE);
        if (e->FlgSortie)
            ligne->setText(kColSortie, FormatDateShort(e->DATE_SORTIE));
        ligne->setData(kColNom, Qt::UserRole, e->ELEVE_ID);
    }
    const int nombre = lstResultats->topLevelItemCount();
    lblResultat->setText(nombre == 1 ? QStringLiteral("1 élève trouvé.")
                                     : QStringLiteral("%1 élèves trouvés.").arg(nombre));
    // A second Enter takes the first pupil: the usual case is a single match.
    lstResultats->setCurrentItem(lstResultats->topLevelItem(0));
    lstResultats->setFocus();
    btnSelectionner->setDefault(true);
}

void TFrmSearch::RechercheModifiee()
{
    m_resultatsAJour = false;
    btnRechercher->setDefault(true);
}

void TFrmSearch::btnSelectionnerClick()
{
    const QTreeWidgetItem *ligne = lstResultats->currentItem();
    if (!ligne)
        return;
    // SelectionneEleveArbre makes the node current, which tells the tree's window.
    if (!SelectionneEleveArbre(m_arbre, ligne->data(kColNom, Qt::UserRole).toInt(), true)) {
        ShowInfo(kAbsentDeLArbre);
        return;
    }
    accept();
}

void TFrmSearch::lstResultatsDblClick(QTreeWidgetItem *item)
{
    lstResultats->setCurrentItem(item);
    btnSelectionnerClick();
}
