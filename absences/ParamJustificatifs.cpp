/*
 * Checks and writes the school's justification models, saving after each change and putting the
 * collection in memory back when the save throws. The three writes keep one order: clear the
 * message, run the checks that refuse with a text, demand the right, then change and save. A
 * refusal returns false with its message, while a missing right or a failed save leaves as an
 * exception.
 */
#include "absences/ParamJustificatifs.h"

#include "absences/Class_Absences.h"
#include "core/Droits.h"

#include <functional>
#include <tuple>

namespace {

constexpr TDroitEcriture kDroitJustificatifs{.Module = ModuleDroit::Absences};

// The result is read from the message, so the caller must pass it empty: a text left from an
// earlier call would refuse a valid entry. The first failing check gives the text.
bool SaisieValide(const TSaisieJustificatif &saisie, QString &message)
{
    const QString libelle = saisie.Libelle.trimmed();
    // Length is judged after trimming: " a " passes, while "ab" and "1" are refused.
    const QString code = saisie.Code.trimmed();
    if (libelle.isEmpty())
        message = QStringLiteral("Le libellé du justificatif est obligatoire.");
    else if (libelle.size() > 100)
        message = QStringLiteral("Le libellé du justificatif ne peut pas dépasser 100 caractères.");
    else if (code.size() != 1 || !code.at(0).isLetter())
        message = QStringLiteral("Le code du justificatif doit être une seule lettre.");
    else if (saisie.Type < 0 || saisie.Type >= kTypesJustificatif.size())
        message = QStringLiteral("Le type du justificatif doit être « Justifications Générales », « Excuses "
                                 "Comptabilisées » ou « Informations ».");
    return message.isEmpty();
}

// The school's own model of that identifier; null with the message otherwise.
TModeleJustificatif *ModeleDeLEcole(TModeleJustificatifs &modeles, int id, QString &message)
{
    // The message must come in empty here too, since it alone decides between the model and null.
    TModeleJustificatif *modele = modeles.FindById(id);
    if (!modele)
        message =
            QStringLiteral("Ce justificatif n'existe plus : il a peut-être été supprimé par un autre poste.");
    else if (JustificatifFixe(id))
        message = QStringLiteral("Le justificatif « %1 » est fixe : il ne peut être ni modifié ni supprimé.")
                      .arg(modele->Libelle);
    return message.isEmpty() ? modele : nullptr;
}

// Changes a stored model and saves it; a failed save puts its values back.
void SauveChangement(TModeleJustificatifs &modeles, TModeleJustificatif &modele,
                     const std::function<void(TModeleJustificatif &)> &change)
{
    // std::tie gives references to the fields, so this one lambda serves both to read and to
    // restore them. A field that a change touches must be listed here, or a failed save would
    // leave its new value in memory.
    const auto champs = [](TModeleJustificatif &m) {
        return std::tie(m.Libelle, m.Code, m.Type, m.Valide, m.Numerote, m.Fondamental, m.Obsolete, m.State);
    };
    // The type is spelled out to copy the values. With auto the tuple would hold references and
    // follow the change, leaving nothing to restore.
    const std::tuple<QString, QString, int, bool, bool, bool, bool, TObjectState> avant = champs(modele);
    change(modele);
    modeles.Add(&modele);
    try {
        modeles.Save();
    } catch (...) {
        champs(modele) = avant;
        throw;
    }
}

void Applique(const TSaisieJustificatif &saisie, TModeleJustificatif &modele)
{
    // Trims as SaisieValide did, so what was checked is what gets stored; " a " becomes "A".
    // Obsolete is left alone, so editing a model keeps its mark.
    modele.Libelle = saisie.Libelle.trimmed();
    modele.Code = saisie.Code.trimmed().toUpper();
    modele.Type = saisie.Type;
    modele.Valide = saisie.Valide;
    modele.Numerote = saisie.Numerote;
    modele.Fondamental = saisie.Fondamental;
}

} // namespace

bool JustificatifFixe(int id)
{
    return id == kModelePresent || id == kModelePresentRepas;
}

bool EnregistreJustificatif(TModeleJustificatifs &modeles, const TSaisieJustificatif &saisie,
                            QString &message, int *id)
{
    message.clear();
    if (!SaisieValide(saisie, message))
        return false;
    if (saisie.Id != 0) {
        TModeleJustificatif *modele = ModeleDeLEcole(modeles, saisie.Id, message);
        if (!modele)
            return false;
        // Demanded after the lookup, so a vanished or fixed model is refused with its message
        // whatever the user's rights.
        ExigeDroit(kDroitJustificatifs);
        SauveChangement(modeles, *modele, [&saisie](TModeleJustificatif &m) { Applique(saisie, m); });
        if (id)
            *id = modele->Id;
        return true;
    }
    ExigeDroit(kDroitJustificatifs);
    auto *modele = new TModeleJustificatif;
    Applique(saisie, *modele);
    modeles.Add(modele);
    try {
        modeles.Save();
    } catch (...) {
        // The model leaves the collection before it is deleted, otherwise the collection would
        // keep a dangling pointer.
        modeles.Remove(modele);
        delete modele;
        throw;
    }
    // Reached only after a successful save, so the caller's id stays untouched on a refusal or an
    // exception.
    if (id)
        *id = modele->Id;
    return true;
}

bool MarqueJustificatifObsolete(TModeleJustificatifs &modeles, int id, bool obsolete, QString &message)
{
    message.clear();
    TModeleJustificatif *modele = ModeleDeLEcole(modeles, id, message);
    if (!modele)
        return false;
    ExigeDroit(kDroitJustificatifs);
    SauveChangement(modeles, *modele, [obsolete](TModeleJustificatif &m) { m.Obsolete = obsolete; });
    return true;
}

bool SupprimeJustificatif(TModeleJustificatifs &modeles, int id, QString &message)
{
    message.clear();
    TModeleJustificatif *modele = ModeleDeLEcole(modeles, id, message);
    if (!modele)
        return false;
    ExigeDroit(kDroitJustificatifs);
    // The position is noted before the deletion, so that a failed save can put the model back in
    // the same place in the list.
    const auto place = modeles.Items.indexOf(modele);
    try {
        modeles.Delete(modele);
    } catch (const EJustificatifInUse &e) {
        // Only this refusal becomes a message; other exceptions go up to the caller. Nothing has
        // been saved yet.
        message = e.Message();
        return false;
    }
    try {
        modeles.Save();
    } catch (...) {
        // Only a model still waiting in Deleted goes back to Items, with its pending state
        // cleared. If it is no longer there, the pointer is not touched.
        if (modeles.Deleted.removeOne(modele)) {
            modele->State = osNoChange;
            modeles.Items.insert(place, modele);
        }
        throw;
    }
    return true;
}
