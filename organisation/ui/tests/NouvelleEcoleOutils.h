#pragma once

// What the new-school tests share: the schema the windows reach, typing as
// the user does, and the first class with its grid through the Etablissement tab.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/base/Messages.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "kiosks/KiosksSchema.h"
#include "meals/MealsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/ui/Frm_CodeClasse.h"
#include "organisation/ui/Frm_CodeGrille.h"
#include "organisation/ui/tests/EtablissementMain.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace nouvelleecole {

// Every schema module these windows reach, as the program registers them.
struct NouvelleEcoleSchemas
{
    NouvelleEcoleSchemas()
    {
        RegisterSchoolSchema();
        RegisterStudentSchema();
        RegisterOrganisationSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
    }
};

inline QStringList NouvelleEcoleTextes(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

// Types into a field as the user does: what was there goes first.
inline void Tape(QWidget *champ, const QString &texte)
{
    auto *edit = qobject_cast<QLineEdit *>(champ);
    ASSERT_NE(edit, nullptr) << (champ ? champ->objectName().toStdString() : std::string("null"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key by key with its text: accented letters have no key code.
    for (const QChar c : texte) {
        QKeyEvent appui(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &appui);
        QKeyEvent relache(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &relache);
    }
    ASSERT_EQ(edit->text(), texte) << edit->objectName().toStdString();
}

// Class "1C" and its grid, each saved without a message.
inline void CreePremiereClasse(TFrmMain &main)
{
    AfficheOngletModule(main, ModuleIndex(QStringLiteral("Etablissement")));
    auto *classes = qobject_cast<TFrmCodeClasse *>(
        DeclencheCommande(main, QStringLiteral("btnClasse"), QStringLiteral("Gestion des Classes")));
    ASSERT_NE(classes, nullptr);
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        main.EnvoieAuModule(MSG_NOUVEAU);
        Tape(classes->dbedClasseCode, QStringLiteral("1C"));
        Tape(classes->dbedDegre, QStringLiteral("Premier degré"));
        classes->cmbAnnee->setCurrentIndex(1);
        classes->cmbAnnee->activated(1);
        classes->cmbTypeEnseignement->setCurrentIndex(1);
        classes->cmbTypeEnseignement->activated(1);
        main.EnvoieAuModule(MSG_ENREGISTRER);
        EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList());
    }
    auto *grilles = qobject_cast<TFrmCodeGrille *>(
        DeclencheCommande(main, QStringLiteral("btnCodeGrille"), QStringLiteral("Gestion des Codes Grille")));
    ASSERT_NE(grilles, nullptr);
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        main.EnvoieAuModule(MSG_NOUVEAU);
        grilles->cmbClasse->setCurrentIndex(grilles->cmbClasse->findText(QStringLiteral("1C")));
        ASSERT_EQ(grilles->cmbClasse->currentText(), QStringLiteral("1C"));
        Tape(grilles->edtGrille, QStringLiteral("1C"));
        Tape(grilles->edtDescriptif, QStringLiteral("Première commune"));
        main.EnvoieAuModule(MSG_ENREGISTRER);
        EXPECT_EQ(NouvelleEcoleTextes(boxes), QStringList());
    }
}

} // namespace nouvelleecole
