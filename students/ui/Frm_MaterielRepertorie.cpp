/*
 * Builds a docked window with a side panel that switches between a wide state showing its tree and
 * a narrow strip showing only the button that opens it again. The two click methods are the only
 * places that change this state, and each sets the width and all three visibilities together. The
 * registered command creates the window through the main window's docking and then shows it.
 */
#include "students/ui/Frm_MaterielRepertorie.h"

#include "core/ConstantLists.h"
#include "shell/Frm_Main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmMaterielRepertorie::TFrmMaterielRepertorie(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMaterielRepertorie"));
    setWindowTitle(QStringLiteral("Matériel Repertorié"));
    auto *racine = new QHBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    PanFiltre = new QWidget(this);
    PanFiltre->setObjectName(QStringLiteral("PanFiltre"));
    auto *panneau = new QVBoxLayout(PanFiltre);
    panneau->setContentsMargins(2, 2, 2, 2);
    // Arrows drawn by the font's own glyphs rather than a symbol font that
    // not every workstation has.
    btnAgrandiPanel = new QPushButton(QStringLiteral("\u25B6"), PanFiltre);
    btnAgrandiPanel->setObjectName(QStringLiteral("btnAgrandiPanel"));
    btnRetreciPanel = new QPushButton(QStringLiteral("\u25C0"), PanFiltre);
    btnRetreciPanel->setObjectName(QStringLiteral("btnRetreciPanel"));
    auto *boutons = new QHBoxLayout;
    boutons->addWidget(btnAgrandiPanel);
    boutons->addStretch(1);
    boutons->addWidget(btnRetreciPanel);
    panneau->addLayout(boutons);
    tvMateriel = new QTreeWidget(PanFiltre);
    tvMateriel->setObjectName(QStringLiteral("tvMateriel"));
    tvMateriel->setHeaderHidden(true);
    panneau->addWidget(tvMateriel, 1);
    racine->addWidget(PanFiltre);

    auto *titre = new QLabel(QStringLiteral("Matériel Repertorié"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    titre->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    racine->addWidget(titre, 1);

    connect(btnAgrandiPanel, &QPushButton::clicked, this, [this] { btnAgrandiPanelClick(); });
    connect(btnRetreciPanel, &QPushButton::clicked, this, [this] { btnRetreciPanelClick(); });
    // Starts collapsed; without this call both arrow buttons would be visible at once.
    btnRetreciPanelClick();
}

void TFrmMaterielRepertorie::btnAgrandiPanelClick()
{
    // A fixed width stops the layout from resizing the panel, so the title beside it takes up the
    // difference, here 217 against 30 pixels.
    PanFiltre->setFixedWidth(kLargeurOuverte);
    btnAgrandiPanel->setVisible(false);
    btnRetreciPanel->setVisible(true);
    tvMateriel->setVisible(true);
}

void TFrmMaterielRepertorie::btnRetreciPanelClick()
{
    PanFiltre->setFixedWidth(kLargeurReduite);
    btnAgrandiPanel->setVisible(true);
    btnRetreciPanel->setVisible(false);
    tvMateriel->setVisible(false);
}

void RegisterMaterielRepertorieCommand()
{
    TModuleCommand command;
    // indexOf gives -1 if the list has no entry of exactly this name, so the text must match it.
    command.Module = static_cast<int>(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnMaterielRepertorie");
    command.Caption = QStringLiteral("Matériel Répertorié");
    command.Action = [](TFrmMain &main) {
        // A false result means no window was docked, and nothing must then be shown.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmMaterielRepertorie(parent); }, 0))
            return;
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(command));
}
