#pragma once

// The viewer's two trees as item models over the core's objects, read when the view asks:
// the interchange tree (the file, its groups, their messages) and the message structure tree
// (the working tree of one message). Neither copies what it shows; after the core changes
// what they show, Refresh (same shape) or the setter (new shape) tells the views.

#include <QAbstractItemModel>

namespace velmora::message {
class tInterchange;
class tMessage;
class tMessageGroup;
class tClonedMessageDefinition;
class tClonedMessageEntry;
}  // namespace velmora::message

namespace velmora::gui {

// A message group named for the user: "Gruppe 1"/"Group 1" for the group the interchange
// implies (whose ident is "Group 1" already), "Gruppe X"/"Group X" for a UNG's reference X.
QString GroupCaption(const QString& aIdent);

// Roles beside the display text and the picture: the picture's number and the node's level.
enum tTreeRole { trImage = Qt::UserRole + 1, trLevel };

class tInterchangeTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  using QAbstractItemModel::QAbstractItemModel;

  // The interchange shown (borrowed; nullptr: nothing), its groups and messages as they are now.
  void SetInterchange(const message::tInterchange* ic, bool mark);
  // Texts and pictures again, the groups and messages being the same.
  void Refresh();

  // What an index stands for: its level (message::tInterchangeTreeLevel) and object.
  int Level(const QModelIndex& index) const;
  message::tMessageGroup* Group(const QModelIndex& index) const;
  message::tMessage* Message(const QModelIndex& index) const;
  QModelIndex IndexOf(const message::tMessage* m) const;
  // The indices in the order a view lists them fully expanded.
  QModelIndexList All() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const message::tInterchange* fInterchange = nullptr;  // borrowed
  bool fMark = true;
};

class tMessageTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  using QAbstractItemModel::QAbstractItemModel;

  // The tree shown (borrowed; nullptr or one without a definition: nothing).
  void SetTree(message::tClonedMessageDefinition* tree, bool mark, bool isVDA);
  // After validation changed the tree: texts and pictures again when its shape is the same,
  // else the tree anew (the node at the same path stays current in the views).
  void Update(message::tClonedMessageDefinition* tree, bool mark, bool isVDA);

  message::tClonedMessageEntry* Node(const QModelIndex& index) const;
  QModelIndex IndexOf(const message::tClonedMessageEntry* node) const;
  int NodeCount() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  message::tClonedMessageEntry* NodeAt(quintptr id) const;

  message::tClonedMessageDefinition* fTree = nullptr;  // borrowed
  bool fMark = true;
  bool fIsVDA = false;
};

}  // namespace velmora::gui
