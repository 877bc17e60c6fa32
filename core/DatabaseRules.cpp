/*
 * Holds the record rules of several datasets: checks before a post, an edit or a delete, texts for
 * duplicate keys, and calculated fields rebuilt from stored codes. The Before handlers refuse an
 * operation with a message and Abort, or lock a field, while the CalcFields handlers fill display
 * fields through RightsList and LabelAt.
 */
#include "core/Database.h"

#include "core/ConstantLists.h"
#include "core/UserCodes.h"
#include "core/base/Messages.h"

namespace {
// Right bits 1 to 14; bit 0 is never listed.
constexpr int kFirstRightBit = 1;
constexpr int kLastRightBit = 14;
constexpr qint64 kAllModules = 32766;

QString RightsList(qint64 rights)
{
    // 32766 is 2^15 - 2, so exactly bits 1 to 14 are set. Any other value is spelled out: 6, with
    // bits 1 and 2, joins ModulesDroits[1] and ModulesDroits[2], so that list must reach index 14.
    if (rights == kAllModules)
        return QStringLiteral("Tous les modules");
    QStringList labels;
    for (int bit = kFirstRightBit; bit <= kLastRightBit; ++bit)
        if (rights & (qint64(1) << bit))
            labels << ModulesDroits[bit];
    return labels.join(QStringLiteral(", "));
}

// Numbers without a label in the list get the empty label.
QString LabelAt(const QStringList &labels, qint64 index)
{
    // The range is checked in 64 bits before the cast, so a large value cannot be cut down into a
    // valid position.
    return index >= 0 && index < labels.size() ? labels[static_cast<int>(index)] : QString();
}
} // namespace

bool TDataModule1::CheckRequiredFields(TQuery &dataset, const std::function<void(const QString &)> &focusField)
{
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const TField &field = dataset.Fields(i);
        // Stops at the first empty required field, so the user gets one message and the callback
        // one field name.
        if (field.Required() && field.AsString().isEmpty()) {
            ShowMessage(QStringLiteral("Une valeur pour le champs \"") + field.DisplayName() +
                        QStringLiteral("\" est obligatoire !"));
            if (focusField)
                focusField(field.FieldName());
            return false;
        }
    }
    return true;
}

void TDataModule1::TBLGRILLEBeforePost(TQuery &dataset)
{
    if (!CheckRequiredFields(dataset))
        Abort();
}

namespace {
void ShowDuplicateKeyMessage()
{
    ShowMessage(QStringLiteral("Il existe déjà un enregistrement similaire.") + QStringLiteral("\n\r") +
                QStringLiteral("Veuillez vérifier que vous n'avez pas introduit deux codes identiques."));
}
} // namespace

bool TDataModule1::ShowDuplicateKeyError(const QString &errorText)
{
    // Upper-casing makes the match independent of the capitals in the error text; any other error
    // shows nothing.
    if (!errorText.toUpper().contains(QLatin1String("VIOLATION OF PRIMARY KEY")))
        return false;
    ShowDuplicateKeyMessage();
    return true;
}

bool TDataModule1::ShowDuplicateKeyError(const EDatabaseError &error)
{
    if (error.Kind() != DbErrorKind::KeyViolation)
        return false;
    ShowDuplicateKeyMessage();
    return true;
}

void TDataModule1::TblUtilisateurBeforeDelete(TQuery &dataset)
{
    if (!IsProtectedUser(dataset.FieldByName(QStringLiteral("USER_CODE")).AsString()))
        return;
    ShowWarning(QStringLiteral("Cet utilisateur est nécessaire au bon fonctionnement du système et ne peut donc "
                               "pas être supprimé!"));
    Abort();
}

void TDataModule1::TblUtilisateurBeforeEdit(TQuery &dataset)
{
    TField &code = dataset.FieldByName(QStringLiteral("USER_CODE"));
    // Set in both directions on each edit, so the code is writable again when an ordinary user
    // follows a protected one.
    code.SetReadOnly(IsProtectedUser(code.AsString()));
}

void TDataModule1::TblUtilisateurCalcFields(TQuery &dataset)
{
    dataset.FieldByName(QStringLiteral("NOMPRENOM"))
        .SetAsString(dataset.FieldByName(QStringLiteral("NOM")).AsString() + QLatin1Char(' ') +
                     dataset.FieldByName(QStringLiteral("PRENOM")).AsString());
    dataset.FieldByName(QStringLiteral("LISTE_AUTORISATION"))
        .SetAsString(RightsList(dataset.FieldByName(QStringLiteral("AUTORISATION")).AsLargeInt()));
}

void TDataModule1::TBLCLASSECalcFields(TQuery &dataset)
{
    dataset.FieldByName(QStringLiteral("LIBELLE_ENSEIGNEMENT"))
        .SetAsString(LabelAt(TypesEnseignementMasculin,
                             dataset.FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT")).AsLargeInt()));
    const TField &niveau = dataset.FieldByName(QStringLiteral("NIVEAU"));
    QString year;
    // A null NIVEAU leaves the label empty, "3" takes entry 3, and text that is not a number takes
    // entry 0.
    if (!niveau.IsNull()) {
        bool numeric = false;
        const int n = niveau.AsString().toInt(&numeric);
        year = LabelAt(AnneesEtude, numeric ? n : 0);
    }
    dataset.FieldByName(QStringLiteral("LIBELLE_ANNEE")).SetAsString(year);
}
