/*
 * Edits a collection of justification models through a list, a set of entry fields and four
 * buttons. Choosing a row copies its model into the fields; a button hands the fields or the row's
 * id to the absence logic, which writes or refuses. After a successful write the list is rebuilt
 * from the collection, and a refusal leaves list and fields as they were. Rows and methods refer
 * to a model by id, with 0 standing for none.
 */
#include "absences/ui/PageJustificatifs.h"

#include "absences/Class_Absences.h"
#include "absences/ParamJustificatifs.h"
#include "core/Droits.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Param.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TPageJustificatifs::TPageJustificatifs(TModeleJustificatifs *modeles, QWidget *parent)
    : QWidget(parent), lvJustificatifs(new QTreeWidget(this)), edLibelleJustificatif(new QLineEdit(this)),
      edCodeJustificatif(new QLineEdit(this)), cmbTypeJustificatif(new QComboBox(this)),
      chkValideJustificatif(new QCheckBox(QStringLiteral("Justifie l'absence"), this)),
      chkNumeroteJustificatif(new QCheckBox(QStringLiteral("Numéroté"), this)),
      chkFondamentalJustificatif(new QCheckBox(QStringLiteral("Enseignement fondamental"), this)),
      btnAjouterJustificatif(new QPushButton(QStringLiteral("Ajouter"), this)),
      btnModifierJustificatif(new QPushButton(QStringLiteral("Modifier"), this)),
      btnObsoleteJustificatif(new QPushButton(QStringLiteral("Obsolète / en service"), this)),
      btnSupprimerJustificatif(new QPushButton(QStringLiteral("Supprimer"), this)), m_modeles(modeles)
{
    setObjectName(QStringLiteral("PageJustificatifs"));
    // The methods work through m_modeles; m_propres owns a collection only when none was given. A
    // collection passed in is borrowed and must outlive its use by the page.
    if (!m_modeles) {
        m_propres = std::make_unique<TModeleJustificatifs>();
        m_modeles = m_propres.get();
    }
    lvJustificatifs->setObjectName(QStringLiteral("lvJustificatifs"));
    lvJustificatifs->setRootIsDecorated(false);
    lvJustificatifs->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Code"),
                                      QStringLiteral("Type"), QStringLiteral("Justifie"),
                                      QStringLiteral("Obsolète")});
    lvJustificatifs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    edLibelleJustificatif->setObjectName(QStringLiteral("edLibelleJustificatif"));
    edLibelleJustificatif->setMaxLength(100);
    edCodeJustificatif->setObjectName(QStringLiteral("edCodeJustificatif"));
    edCodeJustificatif->setMaxLength(1);
    cmbTypeJustificatif->setObjectName(QStringLiteral("cmbTypeJustificatif"));
    // The combo index is the model's Type value: AfficheSelection and Saisie use it without
    // conversion, so this list's order must not change.
    cmbTypeJustificatif->addItems(kTypesJustificatif);
    chkValideJustificatif->setObjectName(QStringLiteral("chkValideJustificatif"));
    chkValideJustificatif->setChecked(true);
    chkNumeroteJustificatif->setObjectName(QStringLiteral("chkNumeroteJustificatif"));
    chkFondamentalJustificatif->setObjectName(QStringLiteral("chkFondamentalJustificatif"));
    chkFondamentalJustificatif->setToolTip(
        QStringLiteral("Proposé par la grille des classes maternelles et primaires, et non par celle du secondaire"));
    btnAjouterJustificatif->setObjectName(QStringLiteral("btnAjouterJustificatif"));
    btnModifierJustificatif->setObjectName(QStringLiteral("btnModifierJustificatif"));
    btnObsoleteJustificatif->setObjectName(QStringLiteral("btnObsoleteJustificatif"));
    btnSupprimerJustificatif->setObjectName(QStringLiteral("btnSupprimerJustificatif"));

    auto *saisie = new QFormLayout;
    saisie->addRow(QStringLiteral("Libellé"), edLibelleJustificatif);
    saisie->addRow(QStringLiteral("Code"), edCodeJustificatif);
    saisie->addRow(QStringLiteral("Type"), cmbTypeJustificatif);
    saisie->addRow(QString(), chkValideJustificatif);
    saisie->addRow(QString(), chkNumeroteJustificatif);
    saisie->addRow(QString(), chkFondamentalJustificatif);
    auto *boutons = new QHBoxLayout;
    for (QPushButton *b :
         {btnAjouterJustificatif, btnModifierJustificatif, btnObsoleteJustificatif, btnSupprimerJustificatif})
        boutons->addWidget(b);
    boutons->addStretch(1);
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(lvJustificatifs, 1);
    colonne->addLayout(saisie);
    colonne->addLayout(boutons);

    // The logic refuses too; the buttons only spare a refusal.
    const bool peutEcrire = PeutEcrire({.Module = ModuleDroit::Absences});
    for (QPushButton *b :
         {btnAjouterJustificatif, btnModifierJustificatif, btnObsoleteJustificatif, btnSupprimerJustificatif})
        b->setEnabled(peutEcrire);
    connect(lvJustificatifs, &QTreeWidget::currentItemChanged, this, [this] { AfficheSelection(); });
    connect(btnAjouterJustificatif, &QPushButton::clicked, this, [this] { Ajoute(); });
    connect(btnModifierJustificatif, &QPushButton::clicked, this, [this] { Modifie(); });
    connect(btnObsoleteJustificatif, &QPushButton::clicked, this, [this] { BasculeObsolete(); });
    connect(btnSupprimerJustificatif, &QPushButton::clicked, this, [this] { Supprime(); });
    Remplit(0);
}

TPageJustificatifs::~TPageJustificatifs() = default;

void TPageJustificatifs::Remplit(int selection)
{
    lvJustificatifs->clear();
    for (int i = 0; i < m_modeles->Count(); ++i) {
        const TModeleJustificatif *m = m_modeles->GetItem(i);
        // value() gives an empty text for a Type outside the list instead of failing. The id is
        // passed along so that the row can be found again, and `selection` names the model to make
        // current.
        AjouteLigneParam(lvJustificatifs,
                         {m->Libelle, m->Code, kTypesJustificatif.value(m->Type),
                          m->Valide ? QStringLiteral("Oui") : QStringLiteral("Non"),
                          m->Obsolete ? QStringLiteral("Oui") : QString()},
                         m->Id, selection);
    }
}

int TPageJustificatifs::IdSelectionne() const
{
    return IdLigneParam(lvJustificatifs);
}

void TPageJustificatifs::AfficheSelection()
{
    // The id is looked up in the collection each time, so the page keeps no model pointer between
    // events. When nothing matches, the fields keep their contents.
    const TModeleJustificatif *m = m_modeles->FindById(IdSelectionne());
    if (!m)
        return;
    edLibelleJustificatif->setText(m->Libelle);
    edCodeJustificatif->setText(m->Code);
    cmbTypeJustificatif->setCurrentIndex(m->Type);
    chkValideJustificatif->setChecked(m->Valide);
    chkNumeroteJustificatif->setChecked(m->Numerote);
    chkFondamentalJustificatif->setChecked(m->Fondamental);
}

TSaisieJustificatif TPageJustificatifs::Saisie(int id) const
{
    // The values are positional and must follow the field order of TSaisieJustificatif. An `id` of
    // 0 stands for a new model, another value for the model to change; nothing is checked here.
    return {id,
            edLibelleJustificatif->text(),
            edCodeJustificatif->text(),
            cmbTypeJustificatif->currentIndex(),
            chkValideJustificatif->isChecked(),
            chkNumeroteJustificatif->isChecked(),
            chkFondamentalJustificatif->isChecked()};
}

void TPageJustificatifs::Ajoute()
{
    int id = 0;
    // The write fills id through its last argument, and Remplit runs only once it has succeeded,
    // so the new model's row becomes the current one.
    if (EcritPageParam(
            [&](QString &message) { return EnregistreJustificatif(*m_modeles, Saisie(0), message, &id); }))
        Remplit(id);
}

void TPageJustificatifs::Modifie()
{
    const int id = IdSelectionne();
    // The id is tested first: with no row selected, nothing is written.
    if (id != 0 && EcritPageParam([&](QString &message) {
            return EnregistreJustificatif(*m_modeles, Saisie(id), message);
        }))
        Remplit(id);
}

void TPageJustificatifs::BasculeObsolete()
{
    const TModeleJustificatif *m = m_modeles->FindById(IdSelectionne());
    if (!m)
        return;
    // Id and new state are copied before the write, so nothing reads through m once the collection
    // has changed. A model in service gets true, an obsolete one false.
    const int id = m->Id;
    const bool obsolete = !m->Obsolete;
    if (EcritPageParam(
            [&](QString &message) { return MarqueJustificatifObsolete(*m_modeles, id, obsolete, message); }))
        Remplit(id);
}

void TPageJustificatifs::Supprime()
{
    // The helper supplies the id of the row to remove. The refill then asks for no row, as the
    // selected model is gone.
    if (SupprimeLigneParam(lvJustificatifs, [this](int id, QString &message) {
            return SupprimeJustificatif(*m_modeles, id, message);
        }))
        Remplit(0);
}

void InstallParamJustificatifs()
{
    // A null school becomes a null collection, which makes the page create its own. The window is
    // passed as Qt parent and so deletes the page with itself.
    AjoutePageParamAnnee(kTitrePageJustificatifs, [](TFrmParam &fenetre, TEcole *ecole) -> QWidget * {
        return new TPageJustificatifs(ecole ? ecole->GetModeleJustificatifs() : nullptr, &fenetre);
    });
}
