/*
 * Answers a view's requests by resolving the internal id of each index against the core's objects.
 * The interchange tree packs group and message positions into that id, so level and parent come
 * from arithmetic alone; the message tree stores a node's place in the tree's list and follows the
 * node's own links. Ids are positions, not pointers: one past the end finds nothing. The setters
 * swap the borrowed pointer inside a model reset, which drops the indices views hold, while Update
 * can carry them over by their path of rows.
 */
#include "viewer/tree_models.h"

#include <QFileInfo>
#include <QIcon>

#include "base/font_and_style.h"
#include "message/cloned_message.h"
#include "message/interchange.h"
#include "message/vis_tree.h"
#include "viewer/view_vcl.h"

namespace velmora::gui {

// Cuts the six characters of a leading "Group " before adding the word in the user's language, so
// "Group 1" gives "Gruppe 1" and not "Gruppe Group 1".
QString GroupCaption(const QString& aIdent) {
  const QString word = FontAndStyle().German() ? "Gruppe " : "Group ";
  return word + (aIdent.startsWith("Group ") ? aIdent.mid(6) : aIdent);
}

using namespace velmora::message;

namespace {

// Interchange tree ids: 0 the file; group g (from 0) (g + 1) << 32; its message m adds m + 1.
constexpr int kShift = 32;
// Masks the message half of an id. The shift by 32 needs a quintptr of 64 bits.
constexpr quintptr kLow = (quintptr(1) << kShift) - 1;
// The + 1 keeps group 0 apart from the file's id 0. Message 2 of group 1 gets (2 << 32) + 3.
quintptr GroupId(int g) {
  return quintptr(g + 1) << kShift;
}
// Gives -1 for the file's id 0.
int GroupOf(quintptr id) {
  return static_cast<int>(id >> kShift) - 1;
}
// Gives -1 for a group's own id, whose low half is 0; Level tells groups from messages by this.
int MessageOf(quintptr id) {
  return static_cast<int>(id & kLow) - 1;
}

// A message's caption: its type and release, or what its UNH names when no directory knows it.
QString MessageCaption(const tMessage& m) {
  const std::string known = m.Description();
  if (!known.empty() || m.Rows.Empty()) return Q(known);
  // The character after the three-letter tag is taken as the separator, so none is assumed:
  // "UNH+1+ORDERS:D:96A:UN" splits at "+" and its field 2 is "ORDERS:D:96A:UN". A row of three
  // characters or fewer has no such character and gives an empty caption.
  const QString header = Shown(m.Rows.First()->Text);
  return header.size() > 3 ? header.section(header[3], 2, 2) : QString();
}

}  // namespace

// ---- interchange tree

void tInterchangeTreeModel::SetInterchange(const tInterchange* ic, bool mark) {
  beginResetModel();
  fInterchange = ic;
  fMark = mark;
  endResetModel();
}

void tInterchangeTreeModel::Refresh() {
  // One signal per index, since a dataChanged range may only span siblings under one parent.
  for (const QModelIndex& i : All()) emit dataChanged(i, i);
}

int tInterchangeTreeModel::Level(const QModelIndex& index) const {
  // The invalid index is the invisible root above the file, hence a level below the file's.
  if (!index.isValid()) return -1;
  const quintptr id = index.internalId();
  return id == 0 ? itlInterchange : MessageOf(id) < 0 ? itlGroup : itlMessage;
}

tMessageGroup* tInterchangeTreeModel::Group(const QModelIndex& index) const {
  // Relies on the level values rising from file to group to message; a message index passes too
  // and yields the group holding it.
  if (!fInterchange || Level(index) < itlGroup) return nullptr;
  const int g = GroupOf(index.internalId());
  return g < fInterchange->Groups.Count() ? fInterchange->Groups[g] : nullptr;
}

tMessage* tInterchangeTreeModel::Message(const QModelIndex& index) const {
  tMessageGroup* g = Level(index) == itlMessage ? Group(index) : nullptr;
  const int m = g ? MessageOf(index.internalId()) : -1;
  return g && m < g->Messages.Count() ? g->Messages[m] : nullptr;
}

// Searches by address without reading through m; a message of another interchange gives an invalid
// index.
QModelIndex tInterchangeTreeModel::IndexOf(const tMessage* m) const {
  if (!fInterchange || !m) return {};
  for (int g = 0; g < fInterchange->Groups.Count(); ++g) {
    const tMessageList& messages = fInterchange->Groups[g]->Messages;
    for (int i = 0; i < messages.Count(); ++i)
      if (messages[i] == m) return createIndex(i, 0, GroupId(g) + quintptr(i + 1));
  }
  return {};
}

QModelIndexList tInterchangeTreeModel::All() const {
  QModelIndexList all;
  if (!fInterchange) return all;
  const QModelIndex root = index(0, 0);
  all << root;
  for (int g = 0; g < rowCount(root); ++g) {
    const QModelIndex group = index(g, 0, root);
    all << group;
    for (int m = 0; m < rowCount(group); ++m) all << index(m, 0, group);
  }
  return all;
}

QModelIndex tInterchangeTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // rowCount is 0 under a message, so the default branch below only ever sees a group as parent.
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  switch (Level(parent)) {
    case -1:
      return createIndex(row, 0, quintptr(0));
    case itlInterchange:
      return createIndex(row, 0, GroupId(row));
    default:
      return createIndex(row, 0, GroupId(GroupOf(parent.internalId())) + quintptr(row + 1));
  }
}

QModelIndex tInterchangeTreeModel::parent(const QModelIndex& child) const {
  switch (Level(child)) {
    case itlGroup:
      return createIndex(0, 0, quintptr(0));
    case itlMessage: {
      // The group's position in the id is also its row under the file, so the interchange need not
      // be consulted.
      const int g = GroupOf(child.internalId());
      return createIndex(g, 0, GroupId(g));
    }
    default:
      return {};
  }
}

int tInterchangeTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as Qt's models expect; an invalid parent has column -1 and passes.
  if (!fInterchange || parent.column() > 0) return 0;
  switch (Level(parent)) {
    case -1:
      return 1;
    case itlInterchange:
      return fInterchange->Groups.Count();
    case itlGroup:
      return Group(parent) ? Group(parent)->Messages.Count() : 0;
    default:
      return 0;
  }
}

int tInterchangeTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant tInterchangeTreeModel::data(const QModelIndex& index, int role) const {
  if (!fInterchange || !index.isValid()) return {};
  const auto level = static_cast<tInterchangeTreeLevel>(Level(index));
  bool valid = fInterchange->Valid;
  QString text = QFileInfo(Q(fInterchange->Filename)).fileName();
  // Message is asked first because Group also answers for a message index. When both give nullptr,
  // the file's name and validity stand.
  if (const tMessage* m = Message(index)) {
    valid = m->Valid;
    text = MessageCaption(*m);
  } else if (const tMessageGroup* g = Group(index)) {
    valid = g->Valid;
    text = GroupCaption(Q(g->Ident));
  }
  switch (role) {
    case Qt::DisplayRole:
      return text;
    case Qt::DecorationRole:
      return GlobalImage(InterchangeTreeImage(level, valid, fMark));
    case trImage:
      return InterchangeTreeImage(level, valid, fMark);
    case trLevel:
      return static_cast<int>(level);
    default:
      return {};
  }
}

// ---- message tree

void tMessageTreeModel::SetTree(tClonedMessageDefinition* tree, bool mark, bool isVDA) {
  beginResetModel();
  // A tree without a definition is kept as nullptr, so the other methods need only test fTree.
  fTree = tree && tree->MessageDefinition ? tree : nullptr;
  fMark = mark;
  fIsVDA = isVDA;
  endResetModel();
}

void tMessageTreeModel::Update(tClonedMessageDefinition* tree, bool mark, bool isVDA) {
  const bool usable = tree && tree->MessageDefinition;
  if (usable && tree == fTree && tree->Count() == NodeCount() && mark == fMark && isVDA == fIsVDA) {
    if (NodeCount() > 0) emit dataChanged(index(0, 0), index(0, 0));
    for (int i = 1; i < NodeCount(); ++i) {
      const QModelIndex at = IndexOf(NodeAt(quintptr(i)));
      emit dataChanged(at, at);
    }
    return;
  }
  // Another shape: the views keep the current node's place by its path of rows.
  emit layoutAboutToBeChanged();
  // Paths are taken while fTree is still the old tree, because parent() reads its nodes; that tree
  // must therefore still be alive here.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::vector<int>> paths;
  for (const QModelIndex& i : before) {
    std::vector<int> path;
    // Climbing meets the deepest row first, so each is put in front: the root's third child's
    // first child becomes {0, 2, 0}.
    for (QModelIndex at = i; at.isValid(); at = at.parent()) path.insert(path.begin(), at.row());
    paths.push_back(std::move(path));
  }
  fTree = usable ? tree : nullptr;
  fMark = mark;
  fIsVDA = isVDA;
  QModelIndexList after;
  for (const std::vector<int>& path : paths) {
    // Starts at the invalid index, whose row 0 is the root, and descends by the new tree's rows.
    QModelIndex at;
    for (int row : path) {
      at = index(row, 0, at);
      // A row the new tree lacks leaves at invalid, and the view loses that index. It is still
      // appended, as before and after must match entry by entry.
      if (!at.isValid()) break;
    }
    after << at;
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

tClonedMessageEntry* tMessageTreeModel::NodeAt(quintptr id) const {
  // Compared unsigned before narrowing, so a negative ListIndex converted to quintptr is out of
  // range as well.
  return fTree && id < quintptr(fTree->Count()) ? (*fTree)[static_cast<int>(id)] : nullptr;
}

tClonedMessageEntry* tMessageTreeModel::Node(const QModelIndex& index) const {
  return index.isValid() ? NodeAt(index.internalId()) : nullptr;
}

int tMessageTreeModel::NodeCount() const {
  return fTree ? fTree->Count() : 0;
}

QModelIndex tMessageTreeModel::IndexOf(const tClonedMessageEntry* node) const {
  // Looking the node up by its own ListIndex proves it belongs to this tree; a node of another
  // tree gives an invalid index.
  if (!node || !fTree || NodeAt(quintptr(node->ListIndex)) != node) return {};
  // ChildIndex must equal the node's place in its parent's Childs, or this index would differ from
  // the one index() makes.
  return createIndex(node->Parent ? node->ChildIndex : 0, 0, quintptr(node->ListIndex));
}

QModelIndex tMessageTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, quintptr(0));  // the root, node 0
  // Not nullptr: rowCount above found rows under this parent, which takes a node.
  const tClonedMessageEntry* p = Node(parent);
  return createIndex(row, 0, quintptr(p->Childs[static_cast<std::size_t>(row)]->ListIndex));
}

QModelIndex tMessageTreeModel::parent(const QModelIndex& child) const {
  const tClonedMessageEntry* node = Node(child);
  // The root's Parent is nullptr, which IndexOf turns into the invalid index that ends a climb.
  return node ? IndexOf(node->Parent) : QModelIndex();
}

int tMessageTreeModel::rowCount(const QModelIndex& parent) const {
  if (!fTree || parent.column() > 0) return 0;
  if (!parent.isValid()) return fTree->Count() > 0 ? 1 : 0;
  const tClonedMessageEntry* node = Node(parent);
  return node ? static_cast<int>(node->Childs.size()) : 0;
}

int tMessageTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant tMessageTreeModel::data(const QModelIndex& index, int role) const {
  const tClonedMessageEntry* node = Node(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
      return Q(MessageTreeText(*node, fIsVDA));
    case Qt::DecorationRole:
      return GlobalImage(MessageTreeImage(*node, fMark));
    case trImage:
      return MessageTreeImage(*node, fMark);
    case trLevel:
      return node->Level;
    default:
      return {};
  }
}

}  // namespace velmora::gui
